#pragma once
#include <cstdint>
#include <string>
#include <vector>

/// PNG files of rendered frames.
class Screenshot {
 public:
  /// Writes RGBA rows (top first) as a PNG, creating missing folders; false on any failure.
  static bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);
  /// A free file name "brickyard-0001.png", "brickyard-0002.png", ... in `directory`.
  static std::string NextFileName(const std::string& directory);
};
