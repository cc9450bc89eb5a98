/*
 * Runs the built game as a child process and judges it by what it leaves behind: its exit code,
 * one JSON line per level on standard output, and the store and analytics files in its data
 * directory. Each test starts from an emptied directory of its own, runs the binary through a
 * shell, then parses what came back. Seeds are fixed where results are compared, so two runs can
 * be held against each other line by line.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::json;

// The exit code stays -1 when the pipe cannot be opened, so a run that never started cannot pass
// for a success.
struct RunResult {
  int exitCode = -1;
  std::vector<std::string> lines;
};

/// Runs brickyard with `args` and collects its standard output lines.
RunResult RunBrickyard(const std::string& args) {
  // Standard error is dropped so that the collected lines hold standard output alone.
  std::string cmd = std::string(BRICKYARD_BIN) + " " + args + " 2>/dev/null";
  RunResult r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[8192];
  // Pieces are joined before being split into lines, because fgets cuts a line longer than 8191
  // characters into several reads.
  std::string out;
  while (fgets(buf, sizeof buf, p)) out += buf;
  int status = pclose(p);
  r.exitCode = WEXITSTATUS(status);
  std::stringstream ss(out);
  std::string line;
  while (std::getline(ss, line))
    if (!line.empty()) r.lines.push_back(line);
  return r;
}

// Emptying comes first because a store left by an earlier run would carry its level count into
// this one.
std::string FreshDir(const std::string& name) {
  std::string d = ::testing::TempDir() + "/" + name;
  std::filesystem::remove_all(d);
  std::filesystem::create_directories(d);
  return d;
}

// A missing file gives an empty list, so callers check the size; a malformed line makes the parser
// throw and fails the test.
std::vector<Json> ReadJsonLines(const std::string& path) {
  std::vector<Json> out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty()) out.push_back(Json::parse(line));
  return out;
}

// The store is JSON inside JSON: SaveData is a string entry of prefs.json and needs a second
// parse.
Json StoredSaveData(const std::string& dir) {
  std::ifstream in(dir + "/prefs.json");
  std::stringstream ss;
  ss << in.rdbuf();
  Json prefs = Json::parse(ss.str());
  return Json::parse(prefs["SaveData"].get<std::string>());
}

// Integers are kept as key&value pairs joined by "|": in "levelCount&3|level&2", "level" gives 2.
// The whole key is compared, so "level" does not match "levelCount". An absent key gives -1.
int StoredInt(const Json& saveData, const std::string& key) {
  std::string ints = saveData["i"];
  std::stringstream ss(ints);
  std::string pair;
  while (std::getline(ss, pair, '|')) {
    auto amp = pair.find('&');
    if (pair.substr(0, amp) == key) return std::stoi(pair.substr(amp + 1));
  }
  return -1;
}

}  // namespace

TEST(HeadlessLevels, ThreeSeededLevelsPrintValidLinesAndKeepTheStoreConsistent) {
  std::string dir = FreshDir("levels3");
  RunResult run =
      RunBrickyard("--headless --autoplay --levels 3 --seed 1 --max-seconds 900 --data-dir " + dir);
  ASSERT_EQ(run.exitCode, 0);
  ASSERT_EQ(run.lines.size(), 3u);
  int wins = 0;
  // Grows with wins only: the results win, lose, win must print the levels 1, 2, 2.
  int expectedLevel = 1;
  for (const std::string& l : run.lines) {
    Json j = Json::parse(l);
    for (const char* k :
         {"level", "template", "result", "winner", "rounds", "seconds", "delivered", "dropouts"})
      EXPECT_TRUE(j.contains(k)) << k << " missing in " << l;
    EXPECT_EQ(j["level"], expectedLevel) << "the banner number grows with every won level";
    ASSERT_TRUE(j["result"] == "win" || j["result"] == "lose");
    EXPECT_EQ(j["delivered"].size(), 4u);
    EXPECT_GT(j["seconds"].get<double>(), 0.0);
    if (j["result"] == "win") {
      ++wins;
      ++expectedLevel;
      EXPECT_EQ(j["winner"], 0);
      EXPECT_EQ(j["rounds"], 3) << "four characters: the third round leaves one";
    }
  }
  Json save = StoredSaveData(dir);
  EXPECT_EQ(StoredInt(save, "levelCount"), 3);
  EXPECT_EQ(StoredInt(save, "level"), 1 + wins);
  EXPECT_EQ(StoredInt(save, "indexBuild"), wins == 0 ? -1 : wins) << "absent until the first win";

  // The same seed replays the same levels.
  std::string again = FreshDir("levels3-again");
  // Whole lines are compared, so even the seconds must repeat. The fresh directory matters: on the
  // first one the game would find the progress already saved there.
  RunResult second =
      RunBrickyard("--headless --autoplay --levels 3 --seed 1 --max-seconds 900 --data-dir " + again);
  EXPECT_EQ(second.lines, run.lines);
}

TEST(HeadlessLevels, AnalyticsFilesFollowTheLevels) {
  std::string dir = FreshDir("analytics2");
  RunResult run =
      RunBrickyard("--headless --autoplay --levels 2 --seed 3 --max-seconds 900 --data-dir " + dir);
  ASSERT_EQ(run.exitCode, 0);
  ASSERT_EQ(run.lines.size(), 2u);
  std::vector<Json> events = ReadJsonLines(dir + "/analytics/events.jsonl");
  std::vector<Json> progression = ReadJsonLines(dir + "/analytics/progression.jsonl");
  std::vector<Json> starts, finishes;
  int interstitialReports = 0, bannerReports = 0;
  for (const Json& e : events) {
    if (e["event"] == "level_start") starts.push_back(e);
    if (e["event"] == "level_finish") finishes.push_back(e);
    // Reading a missing key through a const Json is undefined, so ad_type is looked for before it
    // is read.
    if (e["params"].contains("ad_type") && e["params"]["ad_type"] == "interstitial") ++interstitialReports;
    if (e["event"] == "video_ads_watch" && e["params"]["ad_type"] == "banner") ++bannerReports;
  }
  ASSERT_EQ(starts.size(), 2u);
  ASSERT_EQ(finishes.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    Json line = Json::parse(run.lines[i]);
    EXPECT_EQ(finishes[i]["params"]["result"], line["result"]);
    // The printed template counts from 0 and the reported number from 1: template 0 is reported as
    // 1.
    EXPECT_EQ(finishes[i]["params"]["level_number"], line["template"].get<int>() + 1);
    EXPECT_EQ(starts[i]["params"]["level_count"], static_cast<int>(i) + 1);
  }
  EXPECT_GE(interstitialReports, 1) << "the first LoadLevel asks for an interstitial";
  EXPECT_GE(bannerReports, 1);
  // Two records per level, its start and its end, so index 1 closes the first level.
  ASSERT_EQ(progression.size(), 4u);
  EXPECT_EQ(progression[0]["status"], "start");
  EXPECT_EQ(progression[1]["status"], Json::parse(run.lines[0])["result"] == "win" ? "complete" : "fail");
  for (size_t i = 1; i < events.size(); ++i) EXPECT_GT(events[i]["seq"], events[i - 1]["seq"]);
}

TEST(HeadlessLevels, SecondGameOnTheSameDataDirIsRefused) {
  std::string dir = FreshDir("locked");
  // The shell leaves the game running in the background and prints its process id. The game's own
  // output is discarded so that the pipe carries nothing but that id.
  std::string cmd = std::string(BRICKYARD_BIN) + " --headless --autoplay --levels 50 --seed 2 --data-dir " +
                    dir + " >/dev/null 2>&1 & echo $!";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char pid[32] = {0};
  ASSERT_NE(fgets(pid, sizeof pid, p), nullptr);
  // Waits for the shell only; the game plays on.
  pclose(p);
  // Wait for the first game to take the lock.
  for (int i = 0; i < 100 && !std::filesystem::exists(dir + "/prefs.json"); ++i) std::system("sleep 0.05");
  // The wait above gives up after about 5 s (100 sleeps of 0.05 s) and goes on to this run either
  // way.
  RunResult second = RunBrickyard("--headless --autoplay --levels 1 --data-dir " + dir);
  std::system((std::string("kill ") + pid).c_str());
  EXPECT_NE(second.exitCode, 0);
  EXPECT_TRUE(second.lines.empty());
}
