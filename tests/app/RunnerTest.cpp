/*
 * Runs the built game and editor programs as child processes through the shell and judges them by
 * exit code, printed text and the files they leave. RunBrickyard throws the output away and suits
 * tests of codes and files, while RunWithoutDisplay captures both streams for tests of the
 * wording. Scenes, dumps and journals go to the test temp directory under fixed names, so tests
 * that depend on a clean start remove their directory first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "support/ReadText.h"

namespace {

int RunBrickyard(const std::string& args) {
  // The arguments are pasted in unquoted, so one string can carry several options and the shell
  // splits them at spaces. The order of the redirections matters: 2>&1 copies where stdout points
  // at that moment, which is already /dev/null.
  std::string cmd = std::string(BRICKYARD_BIN) + " " + args + " >/dev/null 2>&1";
  int status = std::system(cmd.c_str());
  return WEXITSTATUS(status);
}

// A file that cannot be opened gives empty text, on which parse throws, so a missing dump fails
// the test instead of passing as an empty object.
nlohmann::json ReadJson(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return nlohmann::json::parse(ss.str());
}

/// A scene whose settings nest 100,000 levels deep.
std::string DeepScene() {
  std::string path = ::testing::TempDir() + "/deep.scene.json";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before its path is handed to a child process.
  std::ofstream(path) << R"({"name": "Deep", "settings": {"a": )" << std::string(100000, '[')
                      << std::string(100000, ']') << R"(}, "objects": []})";
  return path;
}

}  // namespace

TEST(SceneRunner, DumpOfARunningSceneReloadsToTheSameDump) {
  std::string dir = ::testing::TempDir();
  std::string scene = std::string(BRICKYARD_TEST_DATA) + "/small.scene.json";
  std::string first = dir + "/first.json", second = dir + "/second.json";
  ASSERT_EQ(RunBrickyard("--headless --scene " + scene + " --run-seconds 1 --dump " + first), 0);
  // Zero seconds of running leave the loaded state as it was, so a difference between the dumps
  // comes from writing or reading and not from simulation.
  ASSERT_EQ(RunBrickyard("--headless --scene " + first + " --run-seconds 0 --dump " + second), 0);
  nlohmann::json a = ReadJson(first), b = ReadJson(second);
  EXPECT_EQ(a["objects"], b["objects"]);
  // The lid is looked up under the object at index 2, so a dump with fewer objects must end the
  // test here.
  ASSERT_EQ(a["objects"].size(), 3u);
  // World poses are written for designers: the lid sits half a unit above the crate.
  auto& lid = a["objects"][2]["children"][0];
  EXPECT_NEAR(lid["worldPosition"][1].get<double>(), 1.0, 1e-5);
  EXPECT_EQ(lid["active"], false);
}

// The dump was once written through OUT.tmp, truncating whatever a link planted there led to.
TEST(SceneRunner, ADumpDoesNotFollowALinkPlantedBesideIt) {
  std::string dir = ::testing::TempDir() + "/planted";
  // A link left by an earlier run would make create_symlink throw, because the name would already
  // exist.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/victim") << "precious";
  std::filesystem::create_symlink(dir + "/victim", dir + "/out.json.tmp");
  std::string scene = std::string(BRICKYARD_TEST_DATA) + "/small.scene.json";
  ASSERT_EQ(RunBrickyard("--headless --scene " + scene + " --run-seconds 0 --dump " + dir + "/out.json"), 0);
  std::ifstream victim(dir + "/victim");
  std::string text((std::istreambuf_iterator<char>(victim)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "precious");
  EXPECT_EQ(ReadJson(dir + "/out.json")["objects"].size(), 3u);
  // is_symlink examines the link itself and not its target, so this shows that the run neither
  // replaced nor removed it.
  EXPECT_TRUE(std::filesystem::is_symlink(dir + "/out.json.tmp"));
}

TEST(SceneRunner, BadInputExitsWithAClearError) {
  struct Case {
    std::string args;
    int code;
  } cases[] = {
      {"--headless --scene /nonexistent.json --run-seconds 1", 2},
      {"--headless --scene /dev/zero --run-seconds 1", 2},  // not a regular file: refused before reading
      {"--headless --scene " + DeepScene() + " --run-seconds 1", 2},
      {"--run-seconds abc", 2},
      {"--axes 1,2", 2},
      {"--no-such-option", 2},
      {"--dump x.json", 2},
      {"--help", 0},
      {"--version", 0},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the printed
  // arguments tell which row it was.
  for (const auto& c : cases) EXPECT_EQ(RunBrickyard(c.args), c.code) << c.args;
}

// A crash of an earlier run left half a line at the end of the journal: the next run cuts it off
// before it writes, so its first record stays whole, and the summary counts the cut.
TEST(AnalyticsSummary, CountsATornLineTheNextRunCutOff) {
  std::string dir = ::testing::TempDir() + "/torn-analytics";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir + "/analytics");
  std::ofstream(dir + "/analytics/events.jsonl")
      << R"({"time":"t","session":"old","seq":1,"event":"level_start")"
      << R"(,"params":{}})"
      << "\n"
      << R"({"time":"t","sess)";
  // This run plays one level and adds its own level_start to the one of the old session, which
  // makes the two levels the summary must report.
  ASSERT_EQ(RunBrickyard("--headless --autoplay --levels 1 --seed 3 --data-dir " + dir), 0);
  // popen delivers just the child's stdout, so stderr is merged into it to be searched and shown
  // on failure too.
  FILE* p = popen((std::string(BRICKYARD_BIN) + " analytics " + dir + " 2>&1").c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, p)) out += buffer;
  // pclose waits for the child and yields its status, so it comes after the loop has read to the
  // end of the output.
  EXPECT_EQ(WEXITSTATUS(pclose(p)), 0);
  EXPECT_NE(out.find("levels started:  2"), std::string::npos) << out;
  // The fragment {"time":"t","sess has 17 characters: 7 for the brace and the quoted time, 1 for
  // the colon, 3 for "t", 1 for the comma and 5 for "sess.
  EXPECT_NE(out.find("torn lines cut:  1 (17 bytes)"), std::string::npos) << out;
  // The torn text is gone from the journal by now, so it must not be counted a second time as an
  // unreadable line.
  EXPECT_EQ(out.find("unreadable lines"), std::string::npos) << out;
}

namespace {

struct Captured {
  int code = -1;
  std::string out, err;
};

/// Runs a command line with no display in its environment, capturing both output streams.
Captured RunWithoutDisplay(const std::string& commandLine) {
  const std::string dir = ::testing::TempDir();
  // env -u removes the variables for the child alone and leaves the test process as it was. The
  // two output files have fixed names and are overwritten by the next call, which is why their
  // text is copied into the result before returning.
  const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + commandLine + " >" + dir +
                          "/out.txt 2>" + dir + "/err.txt";
  Captured c;
  c.code = WEXITSTATUS(std::system(cmd.c_str()));
  c.out = ReadText(dir + "/out.txt");
  c.err = ReadText(dir + "/err.txt");
  return c;
}

}  // namespace

TEST(NoDisplay, AutoplayRunsHeadlessAfterOneLineAndAPlayerRunStopsWithTheHint) {
  const std::string data = ::testing::TempDir() + "/nodisplay-data";
  const std::string bin = std::string(BRICKYARD_BIN) + " --data-dir " + data;
  Captured autoplay = RunWithoutDisplay(bin + " --autoplay --levels 1 --seed 1 --max-seconds 900");
  EXPECT_EQ(autoplay.code, 0) << autoplay.err;
  EXPECT_NE(
      autoplay.err.find("brickyard: no display (DISPLAY and WAYLAND_DISPLAY are unset); running headless"),
      std::string::npos)
      << autoplay.err;
  // A single newline means the result is all there is on stdout, so the whole text can be parsed
  // as one JSON value. The notice about the missing display has to stay on stderr for this to
  // hold.
  ASSERT_EQ(std::count(autoplay.out.begin(), autoplay.out.end(), '\n'), 1) << autoplay.out;
  EXPECT_EQ(nlohmann::json::parse(autoplay.out)["level"], 1);

  // Autoplay by itself falls back to headless, but together with a screenshot it is refused like a
  // player's run.
  for (const char* args : {"", " --seed 4", " --autoplay --screenshot x.png"}) {
    Captured player = RunWithoutDisplay(bin + args);
    EXPECT_EQ(player.code, 2) << args;
    EXPECT_NE(player.err.find("no display"), std::string::npos) << args << ": " << player.err;
    EXPECT_NE(player.err.find("use --headless"), std::string::npos) << args << ": " << player.err;
    EXPECT_TRUE(player.out.empty()) << args;
  }
}

TEST(EditCommandLine, VersionAndHelpAsTheGameHasThem) {
  Captured version = RunWithoutDisplay(std::string(BRICKYARD_EDIT_BIN) + " --version");
  EXPECT_EQ(version.code, 0);
  // rfind with position 0 can match at the very start only, so this is a prefix test.
  EXPECT_EQ(version.out.rfind("brickyard-edit ", 0), 0u) << version.out;
  Captured game = RunWithoutDisplay(std::string(BRICKYARD_BIN) + " --version");
  // The program names differ, so the comparison starts at the first space: "brickyard-edit 1.0"
  // and "brickyard 1.0" would both leave " 1.0".
  EXPECT_EQ(version.out.substr(version.out.find(' ')), game.out.substr(game.out.find(' ')))
      << "one version number";

  // The last row asks for help after a command and must still get the general text, which lists
  // the other commands.
  for (const char* args : {" --help", " -h", " fill --help"}) {
    Captured help = RunWithoutDisplay(std::string(BRICKYARD_EDIT_BIN) + args);
    EXPECT_EQ(help.code, 0) << args;
    EXPECT_NE(help.out.find("build-template"), std::string::npos) << args;
    EXPECT_NE(help.out.find("--version"), std::string::npos) << args;
    EXPECT_TRUE(help.err.empty()) << args;
  }
  EXPECT_EQ(RunWithoutDisplay(BRICKYARD_EDIT_BIN).code, 2) << "no command";
}
