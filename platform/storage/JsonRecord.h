#pragma once
#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

/// Compact JSON for plain records. A record lists its members, in stored order, in a static
/// `Members` template:
///
///   struct Score { std::string name; int32_t points;
///     template <class V> static void Members(V&& v) { v("name", &Score::name); v("points", &Score::points);
///     } };
///
/// Write gives one object, members in that order, no white space, standard JSON string escaping:
/// {"name":"Ann","points":3}. Member types: std::string, bool, int32_t, float.
class JsonRecord {
 public:
  template <class T>
  static std::string Write(const T& record) {
    std::string out = "{";
    bool first = true;
    T::Members([&](const char* name, auto member) {
      if (!first) out += ',';
      first = false;
      AppendString(out, name);
      out += ':';
      AppendValue(out, record.*member);
    });
    out += '}';
    return out;
  }

  /// Reads `text` into `record`. Every member that reads is set, the others keep their value, and
  /// each fault (not JSON or nested too deeply, not an object, a member missing or of another
  /// type) adds one line to `problems`. Members the record does not have are passed over, as a
  /// newer version's record would carry them. True when there was no fault.
  template <class T>
  static bool Read(std::string_view text, T& record, std::vector<std::string>& problems) {
    nlohmann::json object;
    size_t before = problems.size();
    if (!ParseObject(text, object, problems)) return false;
    T::Members([&](const char* name, auto member) {
      auto it = object.find(name);
      if (it == object.end()) {
        problems.push_back(std::string("member \"") + name + "\" is missing");
      } else if (!ReadValue(*it, record.*member)) {
        problems.push_back(std::string("member \"") + name + "\" is not " + TypeName(record.*member));
      }
    });
    return problems.size() == before;
  }

  /// Appends `text` as a JSON string: quotes, backslashes and control characters escaped, every
  /// other byte as it is.
  static void AppendString(std::string& out, std::string_view text);

  /// True if `text` is well-formed UTF-8 (no overlong forms, no surrogates), which JSON requires of
  /// every string it carries.
  static bool IsValidUtf8(std::string_view text);

  /// `text` cut to a length fit for a log line.
  static std::string Shortened(std::string_view text, size_t maxLength = 40);

 private:
  static bool ParseObject(std::string_view text, nlohmann::json& object, std::vector<std::string>& problems);

  static void AppendValue(std::string& out, const std::string& value) { AppendString(out, value); }
  static void AppendValue(std::string& out, bool value) { out += value ? "true" : "false"; }
  static void AppendValue(std::string& out, std::int32_t value) { out += std::to_string(value); }
  /// Shortest text that reads back as the same float; JSON has no infinity or NaN, so those are null.
  static void AppendValue(std::string& out, float value);

  static bool ReadValue(const nlohmann::json& j, std::string& value) {
    if (!j.is_string()) return false;
    value = j.get<std::string>();
    return true;
  }
  static bool ReadValue(const nlohmann::json& j, bool& value) {
    if (!j.is_boolean()) return false;
    value = j.get<bool>();
    return true;
  }
  static bool ReadValue(const nlohmann::json& j, std::int32_t& value) {
    if (j.is_number_unsigned()) {
      auto v = j.get<std::uint64_t>();
      if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return false;
      value = static_cast<std::int32_t>(v);
      return true;
    }
    if (!j.is_number_integer()) return false;
    auto v = j.get<std::int64_t>();
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
      return false;
    value = static_cast<std::int32_t>(v);
    return true;
  }
  static bool ReadValue(const nlohmann::json& j, float& value) {
    if (j.is_null()) {
      value = std::numeric_limits<float>::quiet_NaN();
      return true;
    }
    if (!j.is_number()) return false;
    double v = j.get<double>();
    if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max()) return false;
    value = static_cast<float>(v);
    return true;
  }

  static const char* TypeName(const std::string&) { return "a string"; }
  static const char* TypeName(bool) { return "a boolean"; }
  static const char* TypeName(std::int32_t) { return "a 32-bit integer"; }
  static const char* TypeName(float) { return "a number"; }
};
