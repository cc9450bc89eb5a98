// A game killed at every save of a three-level run, just before and just after the store's file is
// replaced: the store on disk must always be the state before or after one whole game event (the
// first start, a level's start, a win), never a half of one. The kills come from a preloaded
// library (tests/support/KillAtSave.cpp) that sends SIGKILL around the N-th rename onto prefs.json.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {
using Json = nlohmann::json;

const char* kArguments = " --headless --autoplay --levels 3 --seed 1 --max-seconds 900";

std::string FreshDir(const std::string& name) {
  std::string d = ::testing::TempDir() + "/" + name;
  std::filesystem::remove_all(d);
  std::filesystem::create_directories(d);
  return d;
}

/// The "SaveData" entry on disk; "<absent>" before the first save.
std::string SaveDataOnDisk(const std::string& dir) {
  std::ifstream in(dir + "/prefs.json");
  if (!in) return "<absent>";
  std::stringstream text;
  text << in.rdbuf();
  Json prefs = Json::parse(text.str(), nullptr, false);
  if (prefs.is_discarded() || !prefs.contains("SaveData")) return "<not a store>";
  return prefs["SaveData"].get<std::string>();
}

/// Runs the game; returns the raw wait status, and the standard output lines in `lines`.
int RunGame(const std::string& dir, const std::string& environment,
            std::vector<std::string>* lines = nullptr) {
  // exec: the status is the game's own, not a shell's report of it.
  std::string cmd =
      "exec env " + environment + " " + BRICKYARD_BIN + kArguments + " --data-dir " + dir + " 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  char buffer[4096];
  while (fgets(buffer, sizeof buffer, p))
    if (lines && buffer[0] == '{') lines->push_back(buffer);
  return pclose(p);
}

/// The whole-event states of the store for a run whose levels ended as `lines` say, in order:
/// the empty store of the first start, then per level its start (the counter, and the first level
/// number) and, after a win, the next template and level number.
std::vector<std::string> WholeEventStates(const std::vector<std::string>& lines) {
  std::vector<std::pair<std::string, int>> ints;  // in the order keys first entered
  auto set = [&ints](const std::string& key, int value) {
    for (auto& [k, v] : ints)
      if (k == key) {
        v = value;
        return;
      }
    ints.emplace_back(key, value);
  };
  auto get = [&ints](const std::string& key) {
    for (auto& [k, v] : ints)
      if (k == key) return v;
    return -1;
  };
  auto text = [&ints] {
    std::string i;
    for (auto& [k, v] : ints) i += (i.empty() ? "" : "|") + k + "&" + std::to_string(v);
    return R"({"s":"","i":")" + i + R"(","f":""})";
  };
  std::vector<std::string> states = {text()};
  for (size_t level = 0; level < lines.size(); ++level) {
    Json line = Json::parse(lines[level]);
    set("levelCount", static_cast<int>(level) + 1);
    if (get("level") < 0) set("level", 1);
    states.push_back(text());
    if (line["result"] == "win") {
      set("indexBuild", line["template"].get<int>() + 1);
      set("level", get("level") + 1);
      states.push_back(text());
    }
  }
  return states;
}

TEST(KillAtEverySave, TheStoreIsAlwaysTheStateBeforeOrAfterAWholeEvent) {
  std::vector<std::string> lines;
  const std::string reference = FreshDir("kill-reference");
  ASSERT_EQ(WEXITSTATUS(RunGame(reference, "", &lines)), 0);
  ASSERT_EQ(lines.size(), 3u);
  const std::vector<std::string> states = WholeEventStates(lines);
  ASSERT_EQ(SaveDataOnDisk(reference), states.back());

  // Save N replaces states[N - 2] (nothing for N = 1) with states[N - 1]; one save more than there
  // are states must never come.
  const std::string shim =
      std::string("ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD=") + BRICKYARD_KILL_SHIM;
  int killed = 0;
  for (size_t save = 1; save <= states.size() + 1; ++save) {
    SCOPED_TRACE("save " + std::to_string(save));
    const std::string before = FreshDir("kill-before-" + std::to_string(save));
    const std::string after = FreshDir("kill-after-" + std::to_string(save));
    const std::string n = std::to_string(save);
    // The two runs of one save point at once: they share nothing but the binary.
    auto beforeRun = std::async(std::launch::async, [&] {
      return RunGame(before, shim + " BRICKYARD_KILL_AT_SAVE=" + n + ":before");
    });
    int afterStatus = RunGame(after, shim + " BRICKYARD_KILL_AT_SAVE=" + n + ":after");
    int beforeStatus = beforeRun.get();
    if (save == states.size() + 1) {
      EXPECT_TRUE(WIFEXITED(beforeStatus) && WEXITSTATUS(beforeStatus) == 0)
          << "the run saved more often than once per event";
      EXPECT_EQ(SaveDataOnDisk(before), states.back());
      break;
    }
    ASSERT_TRUE(WIFSIGNALED(beforeStatus) && WIFSIGNALED(afterStatus))
        << "the run ended before save " << save << " of " << states.size();
    killed += 2;
    EXPECT_EQ(SaveDataOnDisk(before), save == 1 ? "<absent>" : states[save - 2]);
    EXPECT_EQ(SaveDataOnDisk(after), states[save - 1]);
  }
  EXPECT_EQ(killed, 2 * static_cast<int>(states.size()));
  std::printf("%d kill points over %zu saves\n", killed, states.size());
}
}  // namespace
