// The one writer that replaces files: nothing planted in the target's folder is followed, a link
// at the target stays a link, and a failure leaves the old file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "platform/storage/AtomicFile.h"
#include "platform/storage/FaultyFileSystem.h"
#include "storage/TestDirectory.h"

namespace {
namespace fs = std::filesystem;

// Temporary names writers of this project once used, predictable from the target and the process.
std::vector<std::string> OldTempNames(const std::string& name) {
  // For "out.json" this gives ten names: two older forms, then the current prefix with the process
  // id and a counter from 1 to 8.
  std::string pid = std::to_string(getpid());
  std::vector<std::string> names = {"." + name + ".tmp-" + pid, name + ".tmp"};
  for (int n = 1; n <= 8; ++n)
    names.push_back(std::string(AtomicFile::kTempPrefix) + name + "." + pid + "." + std::to_string(n));
  return names;
}

TEST(AtomicFile, LinksPlantedAtPredictableTempNamesAreNotFollowed) {
  TestDirectory dir;
  dir.Write("victim", "precious");
  dir.Write("out.json", "old");
  const std::vector<std::string> planted = OldTempNames("out.json");
  for (const std::string& name : planted) fs::create_symlink(dir.PathOf("victim"), dir.PathOf(name));
  // Twenty writes are more than the eight numbered names, so a writer counting up from 1 would run
  // into every one of them.
  for (int round = 0; round < 20; ++round)
    ASSERT_EQ(AtomicFile::Write(dir.PathOf("out.json"), "new", AtomicFile::kShared), "");
  EXPECT_EQ(dir.Read("victim"), "precious");
  EXPECT_EQ(dir.Read("out.json"), "new");
  for (const std::string& name : planted) EXPECT_TRUE(fs::is_symlink(dir.PathOf(name))) << name;
  // The ten planted links plus "victim" and "out.json" make twelve entries, and a leftover
  // temporary file would raise that number.
  EXPECT_EQ(dir.Files().size(), planted.size() + 2) << "no temporary file is left";
}

TEST(AtomicFile, TheTempNameIsNeverTheSameTwice) {
  TestDirectory dir;
  // A writer that records the names it creates.
  struct Recording : FaultyFileSystem {
    // Paths in the order they were asked for, noted before the real call, so an attempt that fails
    // is listed too.
    std::vector<std::string> created;
    std::error_code CreateExclusive(const std::string& path, int& fd, unsigned mode) override {
      created.push_back(path);
      return FaultyFileSystem::CreateExclusive(path, fd, mode);
    }
  } files;
  for (int n = 0; n < 50; ++n)
    ASSERT_EQ(AtomicFile::Write(dir.PathOf("f"), "x", AtomicFile::kShared, files), "");
  // adjacent_find compares neighbours only, so the names are sorted first to bring equal ones
  // together.
  std::sort(files.created.begin(), files.created.end());
  EXPECT_EQ(std::adjacent_find(files.created.begin(), files.created.end()), files.created.end());
  for (const std::string& path : files.created)
    EXPECT_EQ(fs::path(path).filename().string().rfind(AtomicFile::kTempPrefix, 0), 0u) << path;
}

// One way for the target to be a link. No case has its real file beforehand, so the write has to
// create it at the end of a dangling link.
struct LinkCase {
  const char* name;
  const char* linkText;  // what the link at "target" holds
  const char* realFile;  // where the content must land
};
// GoogleTest finds this by argument type and prints the case name when a case fails.
void PrintTo(const LinkCase& c, std::ostream* os) {
  *os << c.name;
}

class LinkedTarget : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkedTarget, StaysALinkAndItsFileIsReplaced) {
  TestDirectory dir;
  fs::create_directories(dir.PathOf("sub/deeper"));
  const LinkCase& c = GetParam();
  std::string text = c.linkText;
  // "ABS/" marks a link that must hold an absolute path, which is known only once the directory
  // exists: "ABS/sub/real" becomes the full path of "sub/real".
  if (text.rfind("ABS/", 0) == 0) text = dir.PathOf(text.substr(4));
  // A link's relative text counts from the folder that holds the link. So "target" leads to
  // "sub/hop", and "deeper/real" from there means "sub/deeper/real", not "deeper/real" at the top.
  if (std::string(c.name) == "Chain") fs::create_symlink("deeper/real", dir.PathOf("sub/hop"));
  fs::create_symlink(text, dir.PathOf("target"));
  ASSERT_EQ(AtomicFile::Write(dir.PathOf("target"), "content", AtomicFile::kPrivate), "");
  EXPECT_TRUE(fs::is_symlink(dir.PathOf("target")));
  EXPECT_EQ(dir.Read(c.realFile), "content");
  // A private write must leave read and write for the owner and nothing for others. The mask keeps
  // the permission bits and drops the file type and anything else from the comparison.
  EXPECT_EQ(fs::status(dir.PathOf(c.realFile)).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

const LinkCase kLinks[] = {
    {"Relative", "sub/real", "sub/real"},
    {"Absolute", "ABS/sub/real", "sub/real"},
    {"Chain", "sub/hop", "sub/deeper/real"},
};
INSTANTIATE_TEST_SUITE_P(AtomicFile, LinkedTarget, ::testing::ValuesIn(kLinks),
                         [](const auto& p) { return std::string(p.param.name); });

// "a" points to "b" and "b" back to "a", so following them never reaches a file. The write has to
// give up with a message and leave just the two links.
TEST(AtomicFile, ALinkLoopIsAClearFailureAndWritesNothing) {
  TestDirectory dir;
  fs::create_symlink("b", dir.PathOf("a"));
  fs::create_symlink("a", dir.PathOf("b"));
  std::string failure = AtomicFile::Write(dir.PathOf("a"), "x", AtomicFile::kShared);
  EXPECT_NE(failure.find("symbolic links"), std::string::npos) << failure;
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"a", "b"}));
}

// Fails the first file operation of a write, then the second, and so on to the fifth, each with a
// full-disk error and a fresh directory. Every round must report a failure, so a write has to
// perform at least five operations for this to pass.
TEST(AtomicFile, AFailingStepLeavesTheOldFileAndNoTemp) {
  for (int n = 1; n <= 5; ++n) {
    SCOPED_TRACE("failing operation " + std::to_string(n));
    TestDirectory dir;
    dir.Write("f", "old");
    FaultyFileSystem files;
    files.FailNth(n, ENOSPC);
    std::string failure = AtomicFile::Write(dir.PathOf("f"), "new", AtomicFile::kShared, files);
    EXPECT_NE(failure.find(dir.PathOf("f") + " is unchanged"), std::string::npos) << failure;
    EXPECT_EQ(dir.Read("f"), "old");
    // Holds for the later rounds too, where a temporary file may already exist when the operation
    // fails and has to be removed.
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"f"});
  }
}
}  // namespace
