#pragma once
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/storage/PreferenceStore.h"
#include "support/TempFolder.h"

/// A store's folder: a temp folder that also lists its files and reads the store's entry.
class TestDirectory : public TempFolder {
 public:
  TestDirectory() : TempFolder("storage") {}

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

  /// The "SaveData" entry as the file on disk holds it, read without the store (and its lock);
  /// "<absent>" or "<not JSON>" when it cannot be had.
  std::string SaveDataOnDisk() const {
    nlohmann::json prefs = nlohmann::json::parse(Read(PreferenceStore::kFileName), nullptr, false);
    if (prefs.is_discarded() || !prefs.is_object()) return "<not JSON>";
    auto it = prefs.find("SaveData");
    if (it == prefs.end() || !it->is_string()) return "<absent>";
    return it->get<std::string>();
  }
};
