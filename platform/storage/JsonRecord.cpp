/*
 * Supplies the non-template half of the record reader and writer: escaping strings, printing
 * floats, checking UTF-8 and turning text into a JSON object. Write's output passes through the
 * Append functions, while Read relies on ParseObject to reject bad text before it looks at any
 * member.
 */
#include "platform/storage/JsonRecord.h"

#include <charconv>

#include "platform/core/JsonDepth.h"

void JsonRecord::AppendString(std::string& out, std::string_view text) {
  static const char* hex = "0123456789abcdef";
  out += '"';
  for (char c : text) {
    // Plain char may be signed, and a byte from 0x80 up would then be negative and pass the `<
    // 0x20` test below.
    auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (byte < 0x20) {
          // Byte 0x1f gives the digits 1 (high four bits) and f (low four), so the escape ends in
          // 001f.
          out += "\\u00";
          out += hex[byte >> 4];
          out += hex[byte & 0xf];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

void JsonRecord::AppendValue(std::string& out, float value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  char buffer[32];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  // to_chars writes no terminating zero; result.ptr marks the end of the digits.
  out.append(buffer, result.ptr);
}

bool JsonRecord::IsValidUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    auto b0 = static_cast<unsigned char>(text[i]);
    if (b0 < 0x80) {
      ++i;
      continue;
    }
    size_t length;
    // Only the second byte ever has a narrower range: e0 80 80 fails because 80 is below a0, and
    // ed a0 80, a surrogate, because a0 is above 9f.
    unsigned char low = 0x80, high = 0xbf;  // allowed range of the second byte
    if (b0 >= 0xc2 && b0 <= 0xdf) {
      length = 2;
    } else if (b0 >= 0xe0 && b0 <= 0xef) {
      length = 3;
      if (b0 == 0xe0) low = 0xa0;   // overlong
      if (b0 == 0xed) high = 0x9f;  // surrogates
    } else if (b0 >= 0xf0 && b0 <= 0xf4) {
      length = 4;
      if (b0 == 0xf0) low = 0x90;   // overlong
      if (b0 == 0xf4) high = 0x8f;  // above U+10FFFF
    } else {
      return false;
    }
    // Must come before the reads below, which would otherwise run past the end on a sequence cut
    // short.
    if (text.size() - i < length) return false;
    auto b1 = static_cast<unsigned char>(text[i + 1]);
    if (b1 < low || b1 > high) return false;
    for (size_t k = 2; k < length; ++k) {
      auto b = static_cast<unsigned char>(text[i + k]);
      if (b < 0x80 || b > 0xbf) return false;
    }
    i += length;
  }
  return true;
}

// The dots come on top of maxLength. With the bytes 61 c3 a9 and a limit of 2, the cut backs up
// from a9 to c3 and the result is "a...".
std::string JsonRecord::Shortened(std::string_view text, size_t maxLength) {
  if (text.size() <= maxLength) return std::string(text);
  // Never cut inside a UTF-8 sequence, so the log line stays readable.
  size_t cut = maxLength;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80) --cut;
  return std::string(text.substr(0, cut)) + "...";
}

bool JsonRecord::ParseObject(std::string_view text, nlohmann::json& object,
                             std::vector<std::string>& problems) {
  if (text.find_first_not_of(" \t\n\r") == std::string_view::npos) {
    problems.push_back("not JSON (no text)");
    return false;
  }
  // Checked before parsing, so text nested too deeply never reaches the parser.
  if (JsonDepth::TooDeep(text)) {
    problems.push_back("not JSON that can be read (it " + JsonDepth::Problem() + ")");
    return false;
  }
  try {
    object = nlohmann::json::parse(text.begin(), text.end());
  } catch (const nlohmann::json::parse_error& e) {
    problems.push_back("not JSON (fault at byte " + std::to_string(e.byte) + " of " +
                       std::to_string(text.size()) + ")");
    return false;
  } catch (const nlohmann::json::exception& e) {
    // The parser reports a number too large for a double ("1e400") as out_of_range.
    problems.push_back("not JSON (" + Shortened(e.what(), 80) + ")");
    return false;
  }
  if (!object.is_object()) {
    problems.push_back(std::string("not a JSON object but ") + object.type_name());
    return false;
  }
  return true;
}
