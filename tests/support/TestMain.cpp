// The tests' main. ctest runs every test case in a process of its own and several at once, so
// each process gets a private temp directory (testing::TempDir() reads TEST_TMPDIR). Files a
// test writes under a fixed name there can then never be overwritten by a neighbour.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace {

std::string MakePrivateTempDir() {
  std::error_code error;
  std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) base = "/tmp";
  std::string pattern = (base / "brickyard-test-XXXXXX").string();
  return mkdtemp(pattern.data()) ? pattern : std::string();
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Tests that open the audio device get SDL's silent one unless the caller chose a driver.
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  const std::string dir = MakePrivateTempDir();
  if (!dir.empty()) setenv("TEST_TMPDIR", (dir + "/").c_str(), 1);
  const int result = RUN_ALL_TESTS();
  // Kept when asked, to look at what a failing test left behind.
  if (!dir.empty() && !getenv("BRICKYARD_KEEP_TEST_TMP")) {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  return result;
}
