#pragma once
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

/// A fresh directory under the system's temporary folder, removed with everything in it.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "brickyard-sdk-XXXXXX").string();
    path = mkdtemp(pattern.data()) ? pattern : std::string();
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  std::string PathOf(const std::string& relative) const { return path + "/" + relative; }
  void Write(const std::string& relative, const std::string& text) const {
    std::filesystem::create_directories(std::filesystem::path(PathOf(relative)).parent_path());
    std::ofstream(PathOf(relative), std::ios::binary) << text;
  }
  std::string Read(const std::string& relative) const {
    std::ifstream in(PathOf(relative), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  /// The file's lines (without their newlines); a last line without newline is kept too.
  std::vector<std::string> Lines(const std::string& relative) const {
    std::vector<std::string> out;
    std::stringstream s(Read(relative));
    for (std::string line; std::getline(s, line);) out.push_back(line);
    return out;
  }

  std::string path;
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
