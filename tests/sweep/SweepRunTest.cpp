// `brickyard sweep` end to end: real worker processes of the game's executable.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "app/sweep/RecordFile.h"
#include "support/ReadText.h"

// POSIX leaves this declaration to the program. posix_spawn is given it below so that the sweep
// inherits the test's environment.
extern char** environ;

namespace {
// Removes the folder and leaves its making to the program under test. A sweep resumes from records
// it finds, so those of an earlier run would keep their seeds from being played.
std::string FreshDir(const std::string& name) {
  std::string dir = ::testing::TempDir() + "/" + name;
  std::filesystem::remove_all(dir);
  return dir;
}

/// Exit code of `brickyard sweep args` (output to files in `dir`'s parent), -1 if it did not exit.
int Sweep(const std::string& args, const std::string& env = "") {
  // The env text stands before the command as a shell assignment, so the variable reaches this
  // sweep and not the test process.
  std::string cmd =
      env + " " + BRICKYARD_BIN + " sweep " + args + " >>" + ::testing::TempDir() + "/sweep.out 2>&1";
  int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Fails the test on a line that is no record, so the counts that callers check stand for the whole
// file.
std::vector<SweepRecord> Records(const std::string& dir) {
  int skipped = 0;
  std::string error;
  std::vector<SweepRecord> records = RecordFile(dir + "/levels.jsonl").Read(false, skipped, error);
  EXPECT_EQ(skipped, 0);
  EXPECT_TRUE(error.empty()) << error;
  return records;
}
}  // namespace

TEST(SweepRun, OneWorkerAndFourGiveTheSameLevels) {
  const std::string one = FreshDir("jobs1"), four = FreshDir("jobs4");
  ASSERT_EQ(Sweep("--seeds 1-5 --jobs 1 --out " + one), 0);
  ASSERT_EQ(Sweep("--seeds 1-5 --jobs 4 --out " + four), 0);
  std::vector<SweepRecord> a = Records(one), b = Records(four);
  ASSERT_EQ(a.size(), 5u);
  ASSERT_EQ(b.size(), a.size());
  for (size_t i = 0; i < a.size(); ++i) {
    // Compares outcomes and not whole lines, because the records also hold wall times, which
    // differ between runs.
    EXPECT_TRUE(a[i].SameOutcome(b[i])) << a[i].ToLine() << "\n" << b[i].ToLine();
    // Four workers may finish in any order, yet the file is in seed order once the sweep ends.
    EXPECT_EQ(a[i].seed, i + 1);
    EXPECT_TRUE(a[i].ended);
    // Bricks picked up are delivered, dropped or still carried when the level ends.
    for (size_t s = 0; s < 4; ++s) EXPECT_GE(a[i].pickedUp[s], a[i].delivered[s] + a[i].dropped[s]);
  }
  const std::string summary = ReadText(one + "/summary.txt");
  EXPECT_NE(summary.find("levels    5 (5 ended)"), std::string::npos) << summary;
  EXPECT_NE(summary.find("stalls    0"), std::string::npos);
  EXPECT_NE(ReadText(one + "/report.html").find("<svg"), std::string::npos);
}

TEST(SweepRun, StallsAndCrashesAreRecordedWithTheirCommandsAndTheSweepGoesOn) {
  const std::string dir = FreshDir("broken");
  // 20 s of game time ends no level; the test hook makes seed 2's worker abort.
  ASSERT_EQ(Sweep("--seeds 1-3 --jobs 2 --max-seconds 20 --out " + dir, "BRICKYARD_SWEEP_TEST_ABORT_SEED=2"),
            4);
  std::vector<SweepRecord> r = Records(dir);
  ASSERT_EQ(r.size(), 3u);
  // Indexes 0 and 2 hold seeds 1 and 3; index 1 is the aborted seed 2.
  for (size_t i : {0u, 2u}) {
    EXPECT_TRUE(r[i].stalled) << r[i].ToLine();
    EXPECT_FALSE(r[i].ended);
    EXPECT_NE(r[i].command.find("--levels 1 --seed " + std::to_string(r[i].seed) + " --max-seconds 20"),
              std::string::npos);
  }
  EXPECT_TRUE(r[1].crashed);
  // rfind with position 0 matches at the start alone, so the text may go on after the number.
  // Signal 6 is SIGABRT.
  EXPECT_EQ(r[1].exitStatus.rfind("signal 6", 0), 0u) << r[1].exitStatus;
  ASSERT_FALSE(r[1].stderrTail.empty());
  EXPECT_NE(r[1].stderrTail.back().find("aborting seed 2"), std::string::npos);
  // The stall's command plays the same level to the same bound.
  int status = std::system((r[0].command + " >/dev/null 2>&1").c_str());
  // The plain runner exits with 3 when a level reaches the time bound, unlike the 4 that the sweep
  // above returned.
  EXPECT_EQ(WEXITSTATUS(status), 3);
  const std::string summary = ReadText(dir + "/summary.txt");
  EXPECT_NE(summary.find("stalls    2"), std::string::npos) << summary;
  EXPECT_NE(summary.find("crashes   1"), std::string::npos);
  EXPECT_NE(ReadText(dir + "/report.html").find("aborting seed 2"), std::string::npos);
}

TEST(SweepRun, AnInterruptedSweepKeepsItsSeedsAndResumes) {
  const std::string dir = FreshDir("interrupted");
  const std::string args = "--seeds 1-8 --jobs 2 --out " + dir;
  std::string log = ::testing::TempDir() + "/interrupted.out";
  // Started without a shell, so that pid is the sweep itself and the signal reaches it. The words
  // repeat args, which the resuming run uses.
  std::vector<std::string> words = {BRICKYARD_BIN, "sweep", "--seeds", "1-8", "--jobs", "2", "--out", dir};
  std::vector<char*> argv;
  // argv points into the strings of words, which must stay alive and unchanged until the spawn.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, BRICKYARD_BIN, &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  // Ctrl-C as soon as the first seed is in.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  // Text in the file means that a first record is in. If none comes within 120 s the wait ends,
  // and the check for empty records below fails the test.
  while (ReadText(dir + "/levels.jsonl").empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  kill(pid, SIGINT);
  int status = 0;
  waitpid(pid, &status, 0);
  // The sweep has to catch the signal and exit by itself; dying of SIGINT would fail here.
  ASSERT_TRUE(WIFEXITED(status));
  std::vector<SweepRecord> before = Records(dir);
  ASSERT_FALSE(before.empty());
  if (before.size() == 8u) GTEST_SKIP() << "the sweep finished before the interrupt reached it";
  // 130 is 128 + 2, the shell's usual status for SIGINT.
  EXPECT_EQ(WEXITSTATUS(status), 130) << ReadText(log);

  // A sweep killed mid-write leaves a torn line; the next run cuts it off.
  { std::ofstream(dir + "/levels.jsonl", std::ios::app) << "{\"seed\":5,\"pla"; }
  ASSERT_EQ(Sweep(args), 0);
  std::vector<SweepRecord> after = Records(dir);
  ASSERT_EQ(after.size(), 8u);
  for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].seed, i + 1);
  // The seeds of the first run were kept, not played again (their wall times are unchanged).
  for (const SweepRecord& r : before) {
    // Seed s sits at index s - 1, as the loop above has checked.
    EXPECT_EQ(after[r.seed - 1].ToLine(), r.ToLine());
  }
}

TEST(SweepRun, RecordsCarryThePlainRunnersLinesForEveryLevelOfARun) {
  const std::string dir = FreshDir("two-levels");
  ASSERT_EQ(Sweep("--seeds 3 --levels 2 --jobs 1 --out " + dir), 0);
  std::vector<std::string> lines;
  {
    // Plays the same seed and levels without the sweep, printing one JSON line per level.
    std::string cmd = std::string(BRICKYARD_BIN) + " --headless --autoplay --levels 2 --seed 3 --data-dir " +
                      FreshDir("plain-data") + " 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    // A line of more than 4095 characters would arrive in two pieces and upset the count of lines
    // below.
    char buffer[4096];
    while (fgets(buffer, sizeof buffer, p)) lines.emplace_back(buffer);
    pclose(p);
  }
  ASSERT_EQ(lines.size(), 2u);
  std::string text = ReadText(dir + "/levels.jsonl");
  std::vector<nlohmann::json> records;
  // Takes the pieces that end in a newline; parse throws on a broken one, which fails the test.
  for (size_t at = 0, nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
    records.push_back(nlohmann::json::parse(text.substr(at, nl - at)));
  ASSERT_EQ(records.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    nlohmann::json plain = nlohmann::json::parse(lines[i]);
    // Walks the plain line's keys, so the record may hold more, such as its place, but must not
    // lack or change one.
    for (auto it = plain.begin(); it != plain.end(); ++it)
      EXPECT_EQ(records[i][it.key()], it.value()) << it.key();
    EXPECT_EQ(records[i]["place"], i + 1);
    // The second level's characters have their colours too (read after the reload).
    for (const auto& c : records[i]["colours"]) EXPECT_NE(c, "#000000") << records[i].dump();
    // Round ends belong to one level: carrying the first level's over the reload would make the
    // second list too long.
    EXPECT_EQ(records[i]["roundEnds"].size(), records[i]["rounds"].get<size_t>());
  }
}
