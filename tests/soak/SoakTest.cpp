// Many levels in a row through the real executable. The suite runs a short soak; scripts/soak runs
// the long one (BRICKYARD_SOAK_LEVELS=50) under the sanitizer build. Checked: a clean exit with no
// sanitizer report, one valid line per level, a store that agrees with the lines, and (for long
// runs) resident memory that stays flat once the first levels have warmed the caches.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/ReadText.h"

namespace {

using Json = nlohmann::json;

int EnvInt(const char* name, int fallback) {
  const char* text = std::getenv(name);
  int value = text ? std::atoi(text) : 0;
  return value > 0 ? value : fallback;
}

/// The integer pairs of the stored "SaveData" text ("key&value|key&value").
std::map<std::string, int> StoredInts(const std::string& dir) {
  Json prefs = Json::parse(ReadText(dir + "/prefs.json"));
  Json save = Json::parse(prefs.at("SaveData").get<std::string>());
  std::map<std::string, int> out;
  std::stringstream ss(save.at("i").get<std::string>());
  std::string pair;
  while (std::getline(ss, pair, '|')) {
    auto amp = pair.find('&');
    out[pair.substr(0, amp)] = std::stoi(pair.substr(amp + 1));
  }
  return out;
}

int TemplatesInLevel1() {
  Json scene = Json::parse(ReadText(std::string(BRICKYARD_ASSETS_DIR) + "/scenes/Level1.scene.json"));
  int count = 0;
  std::function<void(const Json&)> walk = [&](const Json& j) {
    if (j.is_object()) {
      if (j.contains("prefabBuilds") && j["prefabBuilds"].is_array())
        count = static_cast<int>(j["prefabBuilds"].size());
      for (const auto& [k, v] : j.items()) walk(v);
    } else if (j.is_array()) {
      for (const auto& v : j) walk(v);
    }
  };
  walk(scene);
  return count;
}

}  // namespace

TEST(Soak, LevelsInARowStayConsistentAndFlat) {
  const int levels = EnvInt("BRICKYARD_SOAK_LEVELS", 4);
  const int seed = EnvInt("BRICKYARD_SOAK_SEED", 11);
  // Own folder per process: a long soak and the suite's short one may run side by side.
  const std::string dir =
      ::testing::TempDir() + "/soak-" + std::to_string(seed) + "-" + std::to_string(getpid());
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string out = dir + ".out", err = dir + ".err";
  const std::string cmd = std::string(BRICKYARD_BIN) + " --headless --autoplay --levels " +
                          std::to_string(levels) + " --seed " + std::to_string(seed) +
                          " --max-seconds 900 --data-dir " + dir + " >" + out + " 2>" + err;
  int status = std::system(cmd.c_str());
  const std::string errors = ReadText(err);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "exit status " << status << "\n" << errors;
  for (const char* report : {"AddressSanitizer", "LeakSanitizer", "runtime error:"})
    EXPECT_EQ(errors.find(report), std::string::npos) << errors;

  std::vector<Json> lines;
  std::stringstream ss(ReadText(out));
  for (std::string line; std::getline(ss, line);) lines.push_back(Json::parse(line));
  ASSERT_EQ(static_cast<int>(lines.size()), levels);

  // The store follows the lines: every level counted, the banner number and the template advance
  // once per won level, the template index wrapping round the landmarks.
  const int templates = TemplatesInLevel1();
  ASSERT_GT(templates, 0);
  int shown = 1, nextTemplate = 0, wins = 0;
  for (const Json& j : lines) {
    SCOPED_TRACE(j.dump());
    EXPECT_EQ(j.at("level"), shown);
    EXPECT_EQ(j.at("template"), nextTemplate % templates);
    if (j.at("result") == "win") {
      ++wins;
      ++shown;
      nextTemplate = j.at("template").get<int>() + 1;
    } else {
      EXPECT_EQ(j.at("result"), "lose");
    }
  }
  std::map<std::string, int> stored = StoredInts(dir);
  EXPECT_EQ(stored["levelCount"], levels);
  EXPECT_EQ(stored["level"], 1 + wins);
  if (wins > 0) {
    EXPECT_EQ(stored["indexBuild"], nextTemplate);
  }

  // Resident memory after each level, as the game logs it.
  std::vector<long> residentKb;
  const std::regex memoryLine(R"(level \d+ finished; resident memory (\d+) kB)");
  for (std::sregex_iterator it(errors.begin(), errors.end(), memoryLine), end; it != end; ++it)
    residentKb.push_back(std::stol((*it)[1]));
  ASSERT_EQ(static_cast<int>(residentKb.size()), levels);
  std::cout << "soak: " << levels << " levels, " << wins << " won; resident memory";
  for (long kb : residentKb) std::cout << ' ' << kb;
  std::cout << " kB" << std::endl;
  if (levels >= 10) {
    const double early = static_cast<double>(residentKb[4]), last = static_cast<double>(residentKb.back());
    EXPECT_LE(last, early * 1.05) << "resident memory grew from " << early << " kB after level 5 to " << last
                                  << " kB after level " << levels;
  } else {
    std::cout << "soak: memory check skipped: it compares level 5 with the last and needs 10 levels or more"
              << std::endl;
  }
}
