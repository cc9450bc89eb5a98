// The tests' main. ctest runs every test case in a process of its own and several at once, so
// each process gets a private temp directory (testing::TempDir() reads TEST_TMPDIR). Files a
// test writes under a fixed name there can then never be overwritten by a neighbour.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <string_view>

#include "support/TempFolder.h"

int main(int argc, char** argv) {
  // A death test runs this binary again and that child dies without cleaning up: it keeps its
  // parent's folder (inherited through TEST_TMPDIR) instead of making one of its own.
  bool deathTestChild = false;
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]).starts_with("--gtest_internal_run_death_test")) deathTestChild = true;
  testing::InitGoogleTest(&argc, argv);
  // Tests that open the audio device get SDL's silent one unless the caller chose a driver.
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  if (deathTestChild) return RUN_ALL_TESTS();
  TempFolder dir("test");
  if (!dir.Path().empty()) setenv("TEST_TMPDIR", (dir.Path() + "/").c_str(), 1);
  // Kept when asked, to look at what a failing test left behind.
  if (getenv("BRICKYARD_KEEP_TEST_TMP")) dir.Keep();
  return RUN_ALL_TESTS();
}
