/*
 * Measures bracket nesting in one pass without parsing, holding just a depth counter and two
 * string flags.
 */
#include "platform/core/JsonDepth.h"

bool JsonDepth::TooDeep(std::string_view text, int limit) {
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped) {
        // An escaped character never closes the string, so the quote in \" leaves later brackets
        // uncounted.
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        inString = true;
        break;
      case '[':
      case '{':
        if (++depth > limit) return true;
        break;
      case ']':
      case '}':
        // Stray closers stop at zero, so they can't offset later openers.
        if (depth > 0) --depth;
        break;
      default:
        break;
    }
  }
  return false;
}

std::string JsonDepth::Problem(int limit) {
  return "nests arrays and objects deeper than " + std::to_string(limit) + " levels";
}
