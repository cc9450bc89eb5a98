// brickyard: the game, its headless runner and its small designer commands.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "app/AnalyticsSummary.h"
#include "app/CommandLine.h"
#include "app/GameSetup.h"
#include "app/MatchRunner.h"
#include "app/sweep/SweepCommand.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/SceneFile.h"
#include "platform/core/SceneFileError.h"

#ifndef BRICKYARD_VERSION
#define BRICKYARD_VERSION "0.0.0"
#endif

int RunWindow(Engine& engine, MatchRunner& runner, const CommandLine& cl);

namespace {

/// Writes text to `path` atomically: a temporary file in the same folder, then a rename.
bool WriteFileAtomically(const std::string& path, const std::string& text, std::string& error) {
  std::filesystem::path target(path);
  std::filesystem::path tmp = target;
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) {
      error = "cannot write " + tmp.string();
      return false;
    }
    out << text;
    if (!out.flush()) {
      error = "cannot write " + tmp.string();
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(tmp, target, ec);
  if (ec) {
    error = "cannot rename " + tmp.string() + " to " + path + ": " + ec.message();
    std::filesystem::remove(tmp, ec);
    return false;
  }
  return true;
}

/// --scene FILE --run-seconds S [--dump OUT]: loads any scene file, runs it headless (with the
/// scripted taps and axes), saves it.
int RunSceneFile(const CommandLine& cl) {
  GameSetup::Options opts;
  opts.seed = cl.seed.value_or(1);
  auto engine = GameSetup::CreateEngine(opts);
  try {
    CommandLine scripted = cl;
    scripted.scene = std::filesystem::absolute(cl.scene).string();
    MatchRunner runner(*engine, scripted);
    runner.Begin();
    double seconds = cl.runSeconds.value_or(0);
    while (engine->time.time + 1e-9 < seconds) {
      engine->Step();
      runner.AfterFrame();
    }
  } catch (const SceneFileError& e) {
    std::fprintf(stderr, "brickyard: %s\n", e.what());
    return 2;
  }
  if (!cl.dumpFile.empty()) {
    std::string error;
    if (!WriteFileAtomically(cl.dumpFile, SceneFile::Save(*engine, true).dump(2) + "\n", error)) {
      std::fprintf(stderr, "brickyard: %s\n", error.c_str());
      return 2;
    }
  }
  return 0;
}

/// The sweep's tests make a worker crash on purpose: with --sweep-record, the seed named by this
/// variable aborts before it plays.
void AbortForTestSeed(const CommandLine& cl) {
  const char* seed = std::getenv("BRICKYARD_SWEEP_TEST_ABORT_SEED");
  if (!cl.sweepRecord || !seed || !cl.seed || std::to_string(*cl.seed) != seed) return;
  std::fprintf(stderr, "brickyard: aborting seed %s as the test asked\n", seed);
  std::abort();
}

/// The game: "Level1" level after level, in a window or headless.
int RunGame(const CommandLine& cl) {
  AbortForTestSeed(cl);
  GameSetup setup;
  std::string error;
  if (!setup.OpenData(cl.dataDir, error)) {
    std::fprintf(stderr, "brickyard: %s\n", error.c_str());
    return 1;
  }
  GameSetup::Options opts;
  opts.seed = cl.seed.value_or(0);
  opts.dataDir = setup.DataDir();
  opts.headless = cl.headless;
  auto engine = GameSetup::CreateEngine(opts);
  CommandLine run = cl;
  // A headless run, and a window run that screenshots the level's end, play one level unless told.
  const bool screenshotAtEnd = !cl.screenshot.empty() && cl.autoplay && !cl.frames;
  if ((cl.headless || screenshotAtEnd) && !run.levels && !run.runSeconds) run.levels = 1;
  MatchRunner runner(*engine, run);
  if (cl.headless) {
    try {
      return runner.RunHeadless();
    } catch (const SceneFileError& e) {
      std::fprintf(stderr, "brickyard: %s\n", e.what());
      return 2;
    }
  }
  return RunWindow(*engine, runner, run);
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  auto parsed = CommandLine::Parse(argc, argv, error);
  if (!parsed) {
    std::fprintf(stderr, "brickyard: %s\n", error.c_str());
    return 2;
  }
  const CommandLine& cl = *parsed;
  if (cl.showHelp) {
    std::fputs(CommandLine::HelpText(), stdout);
    return 0;
  }
  if (cl.showVersion) {
    std::printf("brickyard %s\n", BRICKYARD_VERSION);
    return 0;
  }
  if (cl.subcommand == "sweep") return SweepCommand::Main(cl.subcommandArgs);
  if (cl.subcommand == "analytics") {
    if (cl.subcommandArgs.size() != 1) {
      std::fprintf(stderr, "usage: brickyard analytics <data dir>\n");
      return 2;
    }
    return PrintAnalyticsSummary(cl.subcommandArgs[0], std::cout, std::cerr);
  }
  try {
    if (!cl.scene.empty() && !cl.autoplay && !cl.levels) return RunSceneFile(cl);
    return RunGame(cl);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "brickyard: %s\n", e.what());
    return 1;
  }
}
