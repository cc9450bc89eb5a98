// The preference file: ownership of the data directory, unreadable files, left-over temp files.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/core/Log.h"
#include "platform/storage/PreferenceStore.h"
#include "storage/StoreSession.h"
#include "storage/TestDirectory.h"

namespace {
// Drives PreferenceStore on real directories and checks both what it returns and what it leaves on
// disk. A store owns its directory from Open until its unique_ptr goes, so a second Open succeeds
// only after the earlier store has ended by reset, scope or the death of its process. Damaged
// files are planted before Open, because that is when they are read and copied aside. A failed
// Open gives a null pointer with the reason in error, while other trouble shows up as log lines
// that a LogCapture collects.
std::unique_ptr<PreferenceStore> Open(const TestDirectory& dir, std::string& error) {
  return PreferenceStore::Open(dir.Path(), error);
}

TEST(PreferenceStoreLock, ASecondOwnerInTheSameProcessIsRefused) {
  TestDirectory dir;
  std::string error;
  auto first = Open(dir, error);
  ASSERT_TRUE(first) << error;
  // The refusal has to work inside one process too. POSIX record locks taken with fcntl do not
  // conflict within a process, so a lock resting on them alone would let this second Open through.
  EXPECT_FALSE(Open(dir, error));
  EXPECT_EQ(error, "another Brickyard is using " + dir.Path());
  first.reset();
  EXPECT_TRUE(Open(dir, error)) << error;
}

TEST(PreferenceStoreLock, AnotherProcessOwningTheDirectoryIsRefusedUntilItDies) {
  TestDirectory dir;
  // The child reports through this pipe once its Open has returned. Without that signal the parent
  // could reach its own Open first and take the directory itself.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child sleeps for good, so it is tied to the parent: if the test process dies early, the
    // kernel kills the child as well and no stray owner remains.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    Log::SetMuted(true);
    std::string error;
    auto store = PreferenceStore::Open(dir.Path(), error);
    char ok = store ? 'y' : 'n';
    (void)!write(ready[1], &ok, 1);
    // The child must not leave this block, or a second copy of the test program would carry on
    // with the parent's half of the test. Pausing also keeps store alive, and with it the
    // ownership.
    for (;;) pause();
  }
  // With the parent's write end closed, a child that dies before reporting makes the read below
  // return 0 instead of blocking for ever.
  close(ready[1]);
  char ok = 0;
  ASSERT_EQ(read(ready[0], &ok, 1), 1);
  close(ready[0]);
  ASSERT_EQ(ok, 'y');

  std::string error;
  EXPECT_FALSE(Open(dir, error));
  EXPECT_EQ(error, "another Brickyard is using " + dir.Path());

  kill(child, SIGKILL);
  // SIGKILL runs no destructors, so ownership has to end with the process itself. Waiting makes
  // sure the child is gone before the directory is opened again.
  waitpid(child, nullptr, 0);
  EXPECT_TRUE(Open(dir, error)) << error;
}

TEST(PreferenceStore, ValuesSurviveReopening) {
  TestDirectory dir;
  std::string error;
  {
    auto store = Open(dir, error);
    ASSERT_TRUE(store) << error;
    // Quotes and a newline cannot stand bare inside a JSON string, so this value comes back intact
    // only if it is escaped on writing and unescaped on reading.
    EXPECT_TRUE(store->SetString("SaveData", "a \"quoted\"\ntext"));
    EXPECT_TRUE(store->SetString("other", ""));
  }
  auto store = Open(dir, error);
  ASSERT_TRUE(store) << error;
  EXPECT_EQ(store->GetString("SaveData"), "a \"quoted\"\ntext");
  EXPECT_TRUE(store->HasKey("other"));
  EXPECT_FALSE(store->HasKey("missing"));
  // The exact list also proves that no temp file is left; the lock file is there because the store
  // is still open.
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"prefs.json", "prefs.lock"}));
}

TEST(PreferenceStore, TextThatIsNotUtf8IsRefused) {
  TestDirectory dir;
  std::string error;
  auto store = Open(dir, error);
  ASSERT_TRUE(store) << error;
  ASSERT_TRUE(store->SetString("k", "old"));
  LogCapture log;
  // These are the first two bytes of a three-byte UTF-8 sequence, so the text breaks off inside a
  // character.
  EXPECT_FALSE(store->SetString("k", "\xe2\x82"));
  EXPECT_FALSE(store->SetString("\xc0\xaf", "x"));  // overlong '/'
  EXPECT_EQ(CountLines(log, LogLevel::Error), 2);
  EXPECT_EQ(store->GetString("k"), "old");
  EXPECT_FALSE(store->HasKey("\xc0\xaf"));
}

struct BadFile {
  const char* name;
  const char* text;
  const char* warning;
  // Compared with 1 only: "SaveData" must be present exactly when this is 1. In EntryNotText it
  // survives while "count", a number, is dropped.
  int entriesKept;
};
// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const BadFile& c, std::ostream* os) {
  *os << c.name;
}

// The first four texts yield no JSON object, so nothing is kept; Torn, for example, stops in the
// middle of a string. The last two do parse and lose just the entry at fault.
const BadFile kBadFiles[] = {
    {"Torn", R"({"SaveData":"{\"s\":\"\",\"i)", "not a JSON object", 0},
    {"Empty", "", "not a JSON object", 0},
    {"NotUtf8", "{\"SaveData\":\"\xff\"}", "not a JSON object", 0},
    {"AnArray", "[]", "not a JSON object", 0},
    {"EntryNotText", R"({"SaveData":"x","count":5})", "entries that are not text: 1", 1},
    // The copy keeps the one that was dropped.
    {"EntryTwice", R"({"SaveData":"dropped","SaveData":"kept"})", R"(entry "SaveData" is there 2 times)", 1},
};

class UnreadablePreferenceFile : public ::testing::TestWithParam<BadFile> {};

TEST_P(UnreadablePreferenceFile, IsKeptAsideAndTheStoreOpens) {
  TestDirectory dir;
  dir.Write(PreferenceStore::kFileName, GetParam().text);
  LogCapture log;
  std::string error;
  auto store = Open(dir, error);
  ASSERT_TRUE(store) << error;
  ASSERT_EQ(CountLines(log, LogLevel::Warning), 1);
  EXPECT_NE(log.Lines()[0].text.find(GetParam().warning), std::string::npos) << log.Lines()[0].text;
  std::vector<std::string> copies = dir.Files("prefs.json.unreadable-");
  ASSERT_EQ(copies.size(), 1u);
  // The copy must equal the original byte for byte, including the parts the store could not use,
  // because the save below replaces the original.
  EXPECT_EQ(dir.Read(copies[0]), GetParam().text);
  EXPECT_EQ(store->HasKey("SaveData"), GetParam().entriesKept == 1);
  EXPECT_TRUE(store->SetString("SaveData", "new"));
  EXPECT_EQ(dir.SaveDataOnDisk(), "new");
}

INSTANTIATE_TEST_SUITE_P(PreferenceStore, UnreadablePreferenceFile, ::testing::ValuesIn(kBadFiles),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(PreferenceStore, LeftOverTempFilesAreRemovedOnOpenAndAfterASave) {
  TestDirectory dir;
  std::string leftOver = std::string(PreferenceStore::kTempPrefix) + "prefs.json.4242.7";
  dir.Write(leftOver, "{\"SaveData\":\"half");
  std::string error;
  auto store = Open(dir, error);
  ASSERT_TRUE(store) << error;
  EXPECT_TRUE(dir.TempFiles().empty());
  // The store is already open, so the clean-up in Open cannot catch this one; the save itself has
  // to sweep it up.
  dir.Write(leftOver, "x");  // as a failed removal would leave it
  EXPECT_TRUE(store->SetString("k", "v"));
  EXPECT_TRUE(dir.TempFiles().empty());
}

TEST(PreferenceStore, AFileInPlaceOfTheDirectoryIsAClearFailure) {
  TestDirectory dir;
  dir.Write("data", "");
  std::string error;
  EXPECT_FALSE(PreferenceStore::Open(dir.PathOf("data"), error));
  EXPECT_NE(error.find("cannot create data directory " + dir.PathOf("data")), std::string::npos) << error;
}
TEST(PreferenceStore, OfAnEntryNamedTwiceTheLastIsKept) {
  TestDirectory dir;
  dir.Write(PreferenceStore::kFileName, R"({"SaveData":"dropped","other":"o","SaveData":"kept"})");
  LogCapture log;
  std::string error;
  auto store = Open(dir, error);
  ASSERT_TRUE(store) << error;
  EXPECT_EQ(store->GetString("SaveData"), "kept");
  EXPECT_EQ(store->GetString("other"), "o");
}

TEST(PreferenceStore, AFileNestedTooDeeplyIsKeptAsideNotParsed) {
  TestDirectory dir;
  // The brackets balance, so the text is well-formed JSON and depth is the only ground for turning
  // it down. A recursive parser without a limit could run out of stack on 100000 levels.
  const std::string deep =
      R"({"SaveData":"x","a":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
  dir.Write(PreferenceStore::kFileName, deep);
  LogCapture log;
  std::string error;
  auto store = Open(dir, error);
  ASSERT_TRUE(store) << error;
  EXPECT_TRUE(log.Contains("deeper than 200 levels"));
  ASSERT_EQ(dir.Files("prefs.json.unreadable-").size(), 1u);
  EXPECT_TRUE(store->SetString("SaveData", "new"));
}

// Files the player keeps elsewhere and links to: the link stays, the file it leads to is rewritten.
TEST(PreferenceStore, ASymlinkedFileKeepsTheLinkAndUpdatesItsTarget) {
  TestDirectory dir;
  std::filesystem::create_directory(dir.PathOf("elsewhere"));
  dir.Write("elsewhere/real.json", R"({"SaveData":"old"})");
  // A relative link target is resolved from the folder holding the link, so it is given without
  // the test directory's path.
  std::filesystem::create_symlink("elsewhere/real.json", dir.PathOf(PreferenceStore::kFileName));
  std::string error;
  auto store = Open(dir, error);
  ASSERT_TRUE(store) << error;
  EXPECT_EQ(store->GetString("SaveData"), "old");
  ASSERT_TRUE(store->SetString("SaveData", "new"));
  // Renaming a temp file onto the link's own name would replace the link with a plain file, so the
  // save has to work on the path the link leads to.
  EXPECT_TRUE(std::filesystem::is_symlink(dir.PathOf(PreferenceStore::kFileName)));
  EXPECT_EQ(dir.SaveDataOnDisk(), "new");
  EXPECT_NE(dir.Read("elsewhere/real.json").find("\"new\""), std::string::npos);
  std::vector<std::string> beside;
  for (const auto& e : std::filesystem::directory_iterator(dir.PathOf("elsewhere")))
    beside.push_back(e.path().filename().string());
  EXPECT_EQ(beside, std::vector<std::string>{"real.json"}) << "no temp file is left beside the target";
}

TEST(PreferenceStore, FilesAndFoldersArePrivateToTheUser) {
  TestDirectory dir;
  std::string error;
  // Neither "data" nor "brickyard" exists yet, so Open creates both levels, and both must come out
  // private, not just the last.
  auto store = PreferenceStore::Open(dir.PathOf("data/brickyard"), error);
  ASSERT_TRUE(store) << error;
  ASSERT_TRUE(store->SetString("SaveData", "x"));
  ASSERT_TRUE(store->KeepCopy("copy", "y"));
  auto permissions = [&](const std::string& name) {
    return std::filesystem::status(dir.PathOf(name)).permissions() & std::filesystem::perms::all;
  };
  using std::filesystem::perms;
  const perms file = perms::owner_read | perms::owner_write;
  EXPECT_EQ(permissions("data"), perms::owner_all);
  EXPECT_EQ(permissions("data/brickyard"), perms::owner_all);
  EXPECT_EQ(permissions("data/brickyard/prefs.json"), file);
  EXPECT_EQ(permissions("data/brickyard/prefs.lock"), file);
  // The loop also reaches the file KeepCopy made, without the test having to know its full name.
  for (const auto& e : std::filesystem::directory_iterator(dir.PathOf("data/brickyard")))
    EXPECT_EQ(std::filesystem::status(e.path()).permissions() & perms::all, file) << e.path();
}
}  // namespace
