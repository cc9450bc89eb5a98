// brickyard: the game, its headless runner and its small designer commands.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>

#include "app/AnalyticsSummary.h"
#include "app/CommandLine.h"
#include "app/GameSetup.h"
#include "app/MatchRunner.h"
#include "app/MsaaSetting.h"
#include "app/sweep/SweepCommand.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/SceneFile.h"
#include "platform/core/SceneFileError.h"
#include "platform/storage/AtomicFile.h"

#ifndef BRICKYARD_VERSION
#define BRICKYARD_VERSION "0.0.0"
#endif

/// Plays in a window until the run ends; when no window can open, returns at once with `noWindow`
/// set to the reason.
int RunWindow(Engine& engine, MatchRunner& runner, const CommandLine& cl, std::string& noWindow);

namespace {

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
    std::string failure =
        AtomicFile::Write(cl.dumpFile, SceneFile::Save(*engine, true).dump(2) + "\n", AtomicFile::kShared);
    if (!failure.empty()) {
      std::fprintf(stderr, "brickyard: %s\n", failure.c_str());
      return 2;
    }
  }
  return 0;
}

/// Whether a window can open here: a display server named in the environment, or a video driver
/// chosen by hand through SDL_VIDEODRIVER (e.g. "offscreen" for offscreen frames).
bool DisplayNamed() {
  auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
  };
  return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("SDL_VIDEODRIVER");
}

/// With no display, a run that means the same headless (the autopilot, a count of levels) goes on
/// headless after one line saying so; anything else would wait for a player who cannot see the
/// game (or, with SDL's hidden fallback window, play for minutes in real time), so it stops with
/// the hint. Returns false for the latter.
bool SwitchToHeadless(CommandLine& run, const std::string& why) {
  if ((run.autoplay || run.levels) && run.screenshot.empty()) {
    std::fprintf(stderr, "brickyard: no display (%s); running headless, as with --headless\n", why.c_str());
    run.headless = true;
    return true;
  }
  std::fprintf(stderr,
               "brickyard: no display (%s); use --headless (with --autoplay to let the autopilot play), "
               "or SDL_VIDEODRIVER=offscreen for offscreen frames\n",
               why.c_str());
  return false;
}

/// A headless run, and a window run that screenshots the level's end, play one level unless told.
CommandLine WithDefaultLevels(CommandLine run) {
  const bool screenshotAtEnd = !run.screenshot.empty() && run.autoplay && !run.frames;
  if ((run.headless || screenshotAtEnd) && !run.levels && !run.runSeconds) run.levels = 1;
  return run;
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
  CommandLine run = cl;
  if (!run.headless && !DisplayNamed() && !SwitchToHeadless(run, "DISPLAY and WAYLAND_DISPLAY are unset"))
    return 2;
  GameSetup setup;
  std::string error;
  if (!setup.OpenData(cl.dataDir, error)) {
    std::fprintf(stderr, "brickyard: %s\n", error.c_str());
    return 1;
  }
  GameSetup::Options opts;
  opts.seed = cl.seed.value_or(0);
  opts.dataDir = setup.DataDir();
  opts.headless = run.headless;
  auto engine = GameSetup::CreateEngine(opts);
  Log::Debug("brickyard: assets from " + engine->assets.root);
  if (!run.headless) {
    if (!run.msaa) run.msaa = MsaaSetting::FromSettings(setup.Store());
    std::string noWindow;
    {
      MatchRunner runner(*engine, WithDefaultLevels(run));
      const int code = RunWindow(*engine, runner, run, noWindow);
      if (noWindow.empty()) return code;
    }
    if (!SwitchToHeadless(run, noWindow)) return 2;
    // The runner listened to this engine; a fresh one starts the headless run clean.
    opts.headless = true;
    engine = GameSetup::CreateEngine(opts);
  }
  MatchRunner runner(*engine, WithDefaultLevels(run));
  try {
    return runner.RunHeadless();
  } catch (const SceneFileError& e) {
    std::fprintf(stderr, "brickyard: %s\n", e.what());
    return 2;
  }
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
  // The debug log (the SDK's start-up lines and the like) is for developers: on in debug builds,
  // in release builds only with --verbose.
#ifdef NDEBUG
  Log::SetStderrLevel(cl.verbose ? LogLevel::Debug : LogLevel::Warning);
#else
  Log::SetStderrLevel(LogLevel::Debug);
#endif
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
