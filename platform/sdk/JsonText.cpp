/*
 * Appends JSON pieces to the caller's string, checking text for ASCII before writing it.
 */
#include "platform/sdk/JsonText.h"

#include <charconv>

#include "platform/storage/JsonRecord.h"

bool JsonText::String(std::string_view value) {
  for (char c : value)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  // ASCII is escaped the same way by the store's record writer and by nlohmann.
  JsonRecord::AppendString(text, value);
  return true;
}

bool JsonText::Key(std::string_view key) {
  // Remembered so that a refused key also takes back its comma, leaving the text as it was.
  const size_t mark = text.size();
  if (!first) text += ',';
  if (!String(key)) {
    text.resize(mark);
    return false;
  }
  text += ':';
  first = false;
  return true;
}

namespace {
template <class Number>
void AppendDigits(std::string& text, Number value) {
  // Enough for the longest 64-bit value, which takes 20 characters with or without a sign.
  char digits[24];
  text.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}
}  // namespace

void JsonText::Int(std::int64_t value) {
  AppendDigits(text, value);
}

void JsonText::Unsigned(std::uint64_t value) {
  AppendDigits(text, value);
}
