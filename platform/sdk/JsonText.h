#pragma once
#include <cstdint>
#include <string>
#include <string_view>

/// Appends JSON to a string kept by the caller, written exactly as nlohmann's compact dump writes
/// the same values (no spaces; control characters escaped as \b \t \n \f \r or \u00xx), so a record
/// can be written without building a json tree on the heap. Text outside ASCII is not written
/// (its handling of invalid UTF-8 is nlohmann's to apply): String returns false, and the caller
/// writes the record through nlohmann instead.
class JsonText {
 public:
  explicit JsonText(std::string& out) : text(out) {}

  /// "text" with escapes; false (nothing written) when it holds a byte outside ASCII.
  bool String(std::string_view value);
  /// ,"key": (no comma before the first member of an object).
  bool Key(std::string_view key);
  void Int(std::int64_t value);
  void Unsigned(std::uint64_t value);
  void Bool(bool value) { text += value ? "true" : "false"; }
  void BeginObject() {
    text += '{';
    first = true;
  }
  void EndObject() {
    text += '}';
    first = false;
  }

 private:
  std::string& text;
  bool first = true;
};
