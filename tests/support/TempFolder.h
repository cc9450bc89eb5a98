#pragma once
// A fresh folder under the system's temp directory for one test or run, removed with everything
// in it at the end unless kept.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

class TempFolder {
 public:
  /// Makes "<temp>/brickyard-<tag>-XXXXXX"; `path` stays empty when that fails.
  explicit TempFolder(std::string_view tag) {
    std::error_code error;
    std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) base = "/tmp";
    std::string pattern = (base / ("brickyard-" + std::string(tag) + "-XXXXXX")).string();
    if (mkdtemp(pattern.data())) path = pattern;
  }
  ~TempFolder() {
    if (keep || path.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Path() const { return path; }
  std::string PathOf(std::string_view name) const { return path + "/" + std::string(name); }
  /// The file's bytes; empty when it cannot be read.
  std::string Read(std::string_view name) const {
    std::ifstream in(PathOf(name), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  /// Replaces the file, making the folders on its way.
  void Write(std::string_view name, std::string_view text) const {
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(PathOf(name)).parent_path(), ignored);
    std::ofstream(PathOf(name), std::ios::binary | std::ios::trunc) << text;
  }
  /// Leaves the folder behind (to look at what a failing run wrote).
  void Keep() { keep = true; }

  std::string path;

 private:
  bool keep = false;
};
