// Disk faults while saving: every step of a save (create, write, fsync, close, rename, directory
// sync) is made to fail in turn. The store on disk must stay loadable with its old values, the
// failure must be one clear error line, and the next successful save must leave no temp file.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "game/persistence/Data_LoaderController.h"
#include "platform/core/Log.h"
#include "platform/storage/FaultyFileSystem.h"
#include "storage/StoreSession.h"
#include "storage/TestDirectory.h"

namespace {
using D = Data_LoaderController;

constexpr const char* kOld = R"({"s":"","i":"a&1","f":""})";
constexpr const char* kNew = R"({"s":"","i":"a&2","f":""})";

class SaveFault : public ::testing::TestWithParam<int> {};

TEST_P(SaveFault, EveryFailingStepKeepsTheOldStore) {
  const int error = GetParam();
  std::vector<std::string> failedSteps;
  for (int n = 1;; ++n) {
    SCOPED_TRACE("fault at operation " + std::to_string(n));
    TestDirectory dir;
    FaultyFileSystem faulty;  // outlives the session that uses it
    StoreSession session(dir);
    session.Start();
    D::SetInt("a", 1);

    session.Restart(faulty);
    faulty.FailNth(n, error);
    LogCapture log;
    D::SetInt("a", 2);
    if (!faulty.Fired()) {
      EXPECT_TRUE(log.Lines().empty());
      break;
    }
    const std::string step = faulty.FailedOperation();
    failedSteps.push_back(step);
    SCOPED_TRACE("failed step: " + step);

    ASSERT_EQ(log.Lines().size(), 1u) << log.Lines().back().text;
    const LogLine& line = log.Lines()[0];
    EXPECT_EQ(line.level, LogLevel::Error);
    EXPECT_NE(line.text.find("could not save preferences"), std::string::npos) << line.text;
    EXPECT_NE(line.text.find(std::strerror(error)), std::string::npos) << line.text;
    // Up to the rename the old file is untouched; a failed directory sync comes after it.
    EXPECT_EQ(dir.SaveDataOnDisk(), step == "directory sync" ? kNew : kOld);
    EXPECT_EQ(D::GetInt("a"), 2);  // the game goes on with the value it set

    faulty.FailNth(0, 0);
    D::SetInt("b", 3);
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(dir.TempFiles().empty());
    session.Restart();
    EXPECT_EQ(D::GetInt("a"), 2);
    EXPECT_EQ(D::GetInt("b"), 3);
  }
  EXPECT_EQ(failedSteps,
            (std::vector<std::string>{"create", "write", "fsync", "close", "rename", "directory sync"}));
}

INSTANTIATE_TEST_SUITE_P(Storage, SaveFault, ::testing::Values(ENOSPC, EIO),
                         [](const auto& p) { return p.param == ENOSPC ? "ENOSPC" : "EIO"; });

TEST(SaveFaultAtFirstStart, TheEmptyStoreIsWrittenByTheNextSave) {
  TestDirectory dir;
  FaultyFileSystem faulty;
  faulty.FailNth(2, ENOSPC);
  LogCapture log;
  StoreSession session(dir);
  session.Start(faulty);
  EXPECT_TRUE(faulty.Fired());
  EXPECT_EQ(CountLines(log, LogLevel::Error), 1);
  EXPECT_FALSE(std::filesystem::exists(dir.PathOf(PreferenceStore::kFileName)));
  D::SetInt("levelCount", 1);
  EXPECT_EQ(dir.SaveDataOnDisk(), R"({"s":"","i":"levelCount&1","f":""})");
  EXPECT_TRUE(dir.TempFiles().empty());
}

// Keeping the copy of unreadable data can fail too (a full disk): the pairs that read are still
// loaded, but the game runs without saving, so the only record of what could not be read is
// never overwritten. Saving stays off for the run and the player is told once.
TEST(SaveFaultKeepingACopy, LoadsWhatReadsAndRunsWithoutSaving) {
  TestDirectory dir;
  FaultyFileSystem faulty;
  StoreSession session(dir);
  session.Start();
  const std::string unreadable = R"({"s":"","i":"a&1|b","f":""})";
  session.Store().SetString(D::kEntryName, unreadable);
  const std::string fileBefore = dir.Read(PreferenceStore::kFileName);
  faulty.FailNth(1, ENOSPC);
  LogCapture log;
  session.Restart(faulty);
  EXPECT_EQ(CountLines(log, LogLevel::Error), 1);
  ASSERT_EQ(CountLines(log, LogLevel::Warning), 1);
  EXPECT_TRUE(log.Contains("no copy could be kept, so nothing is saved this run"));
  EXPECT_EQ(D::GetInt("a"), 1);
  EXPECT_TRUE(dir.Files("SaveData.unreadable-").empty());
  EXPECT_TRUE(dir.TempFiles().empty());
  EXPECT_NE(D::SaveProblem().find("not saved this run"), std::string::npos) << D::SaveProblem();

  D::SetInt("a", 2);
  D::SetInt("levelCount", 7);
  EXPECT_EQ(D::GetInt("a"), 2) << "the game goes on in memory";
  EXPECT_EQ(dir.Read(PreferenceStore::kFileName), fileBefore);
  EXPECT_EQ(log.Lines().size(), 2u) << "no line per refused save";
}

// The same one level up: prefs.json itself does not read and its copy cannot be written.
TEST(SaveFaultKeepingACopy, AnUnreadablePreferenceFileIsLeftAsItWas) {
  TestDirectory dir;
  const std::string torn = R"({"SaveData":"{\"s\":\"\",\"i)";
  dir.Write(PreferenceStore::kFileName, torn);
  FaultyFileSystem faulty;
  faulty.FailNth(2, ENOSPC);  // the copy's write
  LogCapture log;
  StoreSession session(dir);
  session.Start(faulty);
  EXPECT_TRUE(log.Contains("nothing is saved this run"));
  EXPECT_FALSE(D::SaveProblem().empty());
  D::SetInt("levelCount", 1);
  EXPECT_EQ(dir.Read(PreferenceStore::kFileName), torn);
  EXPECT_TRUE(dir.Files("prefs.json.unreadable-").empty());
}
}  // namespace
