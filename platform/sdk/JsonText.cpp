#include "platform/sdk/JsonText.h"

#include <charconv>

bool JsonText::String(std::string_view value) {
  for (char c : value)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  text += '"';
  for (char c : value) {
    switch (c) {
      case '"':
        text += "\\\"";
        break;
      case '\\':
        text += "\\\\";
        break;
      case '\b':
        text += "\\b";
        break;
      case '\t':
        text += "\\t";
        break;
      case '\n':
        text += "\\n";
        break;
      case '\f':
        text += "\\f";
        break;
      case '\r':
        text += "\\r";
        break;
      default:
        if (static_cast<unsigned char>(c) <= 0x1f) {
          static constexpr char kHex[] = "0123456789abcdef";
          const auto u = static_cast<unsigned char>(c);
          text += "\\u00";
          text += kHex[u >> 4];
          text += kHex[u & 0xf];
        } else {
          text += c;
        }
    }
  }
  text += '"';
  return true;
}

bool JsonText::Key(std::string_view key) {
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

void JsonText::Int(std::int64_t value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  text.append(digits, end);
}

void JsonText::Unsigned(std::uint64_t value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  text.append(digits, end);
}
