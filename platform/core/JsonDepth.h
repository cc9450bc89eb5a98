#pragma once
#include <string>
#include <string_view>

/// How deeply arrays and objects of a loaded JSON text may nest. The parser keeps its state flat,
/// but copying, merging, comparing and writing a document recurse once per level, so a document
/// from outside (a settings file, a scene, the store) nested a hundred thousand levels deep would
/// overflow the stack. Every loader of outside JSON checks its text first.
class JsonDepth {
 public:
  /// Far above any real file (the scenes nest about a dozen levels).
  static constexpr int kMax = 200;

  /// True if arrays and objects in `text` nest deeper than `limit` (brackets inside strings do not
  /// count). The scan stops at the first level too deep; text that is not JSON is left to the parser.
  static bool TooDeep(std::string_view text, int limit = kMax);

  /// The problem as loaders report it: "nests arrays and objects deeper than 200 levels".
  static std::string Problem(int limit = kMax);
};
