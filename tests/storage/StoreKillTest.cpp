// A game killed at any moment while saving: a child process saves in a loop and is killed with
// SIGKILL at seeded random moments. Every time, the file must parse and hold the last value the
// child had finished saving, or the one it was saving. BRICKYARD_KILL_POINTS sets how many kills
// (default 50; a soak runs 1000).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <random>

#include "game/persistence/Data_LoaderController.h"
#include "platform/core/Log.h"
#include "storage/StoreSession.h"
#include "storage/TestDirectory.h"

namespace {
using D = Data_LoaderController;

constexpr int kFiller = 200;  // extra entries, so each save writes a few kilobytes

int KillPoints() {
  const char* text = std::getenv("BRICKYARD_KILL_POINTS");
  int points = text ? std::atoi(text) : 0;
  return points > 0 ? points : 50;
}

// The child: saves n+1, n+2, ... until killed, reporting each value on `report` once it is saved.
[[noreturn]] void SaveForever(const std::string& dir, int report) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  Log::SetMuted(true);
  LogCapture log;
  std::string error;
  std::unique_ptr<PreferenceStore> store = PreferenceStore::Open(dir, error);
  if (!store) _exit(2);
  D::Attach(store.get());
  D::Init();
  if (!log.Lines().empty()) _exit(3);
  for (std::int32_t value = D::GetInt("n") + 1;; ++value) {
    D::SetInt("n", value);
    if (!log.Lines().empty()) _exit(4);
    if (write(report, &value, sizeof value) != static_cast<ssize_t>(sizeof value)) _exit(5);
  }
}

TEST(StoreKill, EveryKillLeavesTheLastOrTheNextValue) {
  const int points = KillPoints();
  TestDirectory dir;
  {
    StoreSession session(dir);
    session.Start();
    for (int k = 0; k < kFiller; ++k) D::SetInt("filler" + std::to_string(k), k);
  }
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> delay(0, 6000);  // [us] after the fork
  std::int32_t stored = 0;
  int killsAfterReplace = 0, killsLeavingTemp = 0;
  for (int point = 0; point < points; ++point) {
    SCOPED_TRACE("kill point " + std::to_string(point));
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(report[0]);
      SaveForever(dir.Path(), report[1]);
    }
    close(report[1]);
    usleep(static_cast<useconds_t>(delay(random)));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the writer stopped by itself, exit code " << WEXITSTATUS(status);
    std::int32_t saved = stored, value = 0;
    while (read(report[0], &value, sizeof value) == static_cast<ssize_t>(sizeof value)) saved = value;
    close(report[0]);

    ASSERT_NE(dir.SaveDataOnDisk(), "<not JSON>");
    killsLeavingTemp += dir.TempFiles().empty() ? 0 : 1;
    LogCapture log;
    StoreSession session(dir);
    session.Start();
    ASSERT_TRUE(log.Lines().empty()) << log.Lines().front().text;
    std::int32_t n = D::GetInt("n");
    ASSERT_TRUE(n == saved || n == saved + 1) << "read " << n << ", last saved " << saved;
    ASSERT_EQ(D::GetInt("filler" + std::to_string(kFiller - 1)), kFiller - 1);
    EXPECT_TRUE(dir.TempFiles().empty());
    killsAfterReplace += n == saved ? 0 : 1;
    stored = n;
  }
  EXPECT_TRUE(dir.Files("SaveData.unreadable").empty());
  EXPECT_TRUE(dir.Files("prefs.json.unreadable").empty());
  std::cout << points << " kills, " << stored << " saves; " << killsLeavingTemp
            << " kills left a half-saved temp file, " << killsAfterReplace
            << " fell after a save had replaced the file but before it returned\n";
}
}  // namespace
