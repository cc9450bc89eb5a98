#pragma once
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/storage/PreferenceStore.h"

/// A fresh directory under the system's temp directory, removed with everything in it at the end.
class TestDirectory {
 public:
  TestDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "brickyard-storage-XXXXXX").string();
    if (mkdtemp(pattern.data())) path = pattern;
  }
  ~TestDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  TestDirectory(const TestDirectory&) = delete;
  TestDirectory& operator=(const TestDirectory&) = delete;

  const std::string& Path() const { return path; }
  std::string PathOf(std::string_view name) const { return path + "/" + std::string(name); }

  /// Names of the files whose name starts with `prefix`, sorted.
  std::vector<std::string> Files(std::string_view prefix = "") const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(path)) {
      std::string name = e.path().filename().string();
      if (name.compare(0, prefix.size(), prefix) == 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  std::vector<std::string> TempFiles() const { return Files(PreferenceStore::kTempPrefix); }

  std::string Read(std::string_view name) const {
    std::ifstream in(PathOf(name), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  void Write(std::string_view name, std::string_view text) const {
    std::ofstream out(PathOf(name), std::ios::binary | std::ios::trunc);
    out << text;
  }

  /// The "SaveData" entry as the file on disk holds it, read without the store (and its lock);
  /// "<absent>" or "<not JSON>" when it cannot be had.
  std::string SaveDataOnDisk() const {
    nlohmann::json prefs = nlohmann::json::parse(Read(PreferenceStore::kFileName), nullptr, false);
    if (prefs.is_discarded() || !prefs.is_object()) return "<not JSON>";
    auto it = prefs.find("SaveData");
    if (it == prefs.end() || !it->is_string()) return "<absent>";
    return it->get<std::string>();
  }

 private:
  std::string path;
};
