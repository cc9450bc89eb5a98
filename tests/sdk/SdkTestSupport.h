#pragma once
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/TempFolder.h"

/// A temp folder that also reads a file as lines.
class ScratchDirectory : public TempFolder {
 public:
  ScratchDirectory() : TempFolder("sdk") {}
  /// The file's lines (without their newlines); a last line without newline is kept too.
  std::vector<std::string> Lines(const std::string& relative) const {
    std::vector<std::string> out;
    std::stringstream s(Read(relative));
    for (std::string line; std::getline(s, line);) out.push_back(line);
    return out;
  }
};

/// A clock that stands still unless moved.
struct FixedClock {
  std::chrono::system_clock::time_point now;
  auto Function() {
    return [this] { return now; };
  }
};

/// 2024-05-01T09:30:00.250Z
inline std::chrono::system_clock::time_point May1st() {
  return std::chrono::system_clock::time_point(std::chrono::milliseconds(1714555800250LL));
}
