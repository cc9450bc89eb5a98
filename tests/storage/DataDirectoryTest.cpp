/*
 * Checks how the data directory is chosen from the environment or an explicit override, and how it
 * is created. A scoped helper sets the variables and restores them, so one case does not leak into
 * the next.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "platform/storage/DataDirectory.h"
#include "storage/TestDirectory.h"

namespace {
// Sets an environment variable for the life of the object (null: unset), then puts it back.
class ScopedEnv {
 public:
  // The old value is copied into a string before the change, since the pointer from getenv may not
  // survive setenv. The name is kept as a bare pointer and must outlive the object; the literals
  // used here do.
  ScopedEnv(const char* name, const char* value) : variable(name) {
    if (const char* old = std::getenv(name)) before = old;
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  ~ScopedEnv() { before ? setenv(variable, before->c_str(), 1) : unsetenv(variable); }

 private:
  const char* variable;
  // Empty when the variable was unset, which is different from set to empty text: the destructor
  // unsets it in the first case.
  std::optional<std::string> before;
};

TEST(DataDirectory, DefaultFollowsXdgDataHomeThenHome) {
  struct Case {
    const char* xdgDataHome;
    const char* home;
    const char* expected;
  } cases[] = {
      {"/x/data", "/h", "/x/data/brickyard"},
      {"/x/data/", "/h", "/x/data/brickyard"},
      {nullptr, "/h", "/h/.local/share/brickyard"},
      {"", "/h/", "/h/.local/share/brickyard"},
      {"relative/data", "/h", "/h/.local/share/brickyard"},  // relative values are ignored
  };
  for (const Case& c : cases) {
    ScopedEnv xdg("XDG_DATA_HOME", c.xdgDataHome);
    ScopedEnv home("HOME", c.home);
    EXPECT_EQ(DataDirectory::DefaultPath(), c.expected) << (c.xdgDataHome ? c.xdgDataHome : "(unset)");
  }
}

TEST(DataDirectory, PrepareCreatesTheDirectoryAndHonoursTheOverride) {
  TestDirectory dir;
  std::string error;
  {
    ScopedEnv xdg("XDG_DATA_HOME", dir.PathOf("xdg").c_str());
    EXPECT_EQ(DataDirectory::Prepare("", error), dir.PathOf("xdg/brickyard")) << error;
    EXPECT_TRUE(std::filesystem::is_directory(dir.PathOf("xdg/brickyard")));
    EXPECT_EQ(DataDirectory::Prepare(dir.PathOf("a/b/"), error), dir.PathOf("a/b")) << error;
    EXPECT_TRUE(std::filesystem::is_directory(dir.PathOf("a/b")));
  }
  dir.Write("file", "");
  // A regular file stands where a parent folder is needed, so creation fails: the result is an
  // empty path and the reason goes into the error text.
  EXPECT_EQ(DataDirectory::Prepare(dir.PathOf("file/sub"), error), "");
  EXPECT_NE(error.find("cannot create data directory"), std::string::npos) << error;
}
}  // namespace
