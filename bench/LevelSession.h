// A run as `brickyard --headless --autoplay --levels K --seed N` makes it (one level unless told),
// for benchmarks: a fresh data directory (so every run plays the same levels), the store and
// analytics, the engine with every system and the match runner.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/CommandLine.h"
#include "app/GameSetup.h"
#include "app/MatchRunner.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "tests/support/TempFolder.h"

class LevelSession {
 public:
  /// `begin` false leaves the scene load to the caller (`Runner().Begin()`), to time it;
  /// `firstTemplate` is `--template`.
  explicit LevelSession(uint64_t seed, bool begin = true, int levels = 1,
                        std::optional<int> firstTemplate = {}) {
    Log::SetStderrLevel(LogLevel::Warning);
    if (dataFolder.Path().empty()) throw std::runtime_error("cannot make a data directory");
    const std::string& dataDir = dataFolder.Path();
    std::string error;
    if (!setup.OpenData(dataDir, error)) throw std::runtime_error(error);
    GameSetup::Options options;
    options.seed = seed;
    options.dataDir = setup.DataDir();
    engine = GameSetup::CreateEngine(options);
    CommandLine cl;
    cl.headless = true;
    cl.autoplay = true;
    cl.levels = levels;
    cl.seed = seed;
    cl.dataDir = dataDir;
    cl.firstTemplate = firstTemplate;
    runner = std::make_unique<MatchRunner>(*engine, cl);
    runner->lineOutput = nullptr;
    if (begin) runner->Begin();
  }
  ~LevelSession() {
    runner.reset();
    engine.reset();
  }
  LevelSession(const LevelSession&) = delete;
  LevelSession& operator=(const LevelSession&) = delete;

  /// One frame and the runner's look at it; false once the run is over.
  bool Frame() {
    if (over) return false;
    engine->Step();
    if (runner->AfterFrame()) over = true;
    return !over;
  }
  void PlayUntil(double gameSeconds) {
    while (!over && engine->time.time < gameSeconds) Frame();
  }
  /// Plays until `done` holds; false when the level ended first.
  bool PlayUntil(const std::function<bool()>& done) {
    while (!done())
      if (!Frame()) return false;
    return true;
  }

  Engine& GetEngine() { return *engine; }
  MatchRunner& Runner() { return *runner; }
  bool Over() const { return over; }

 private:
  TempFolder dataFolder{"bench"};  // declared first: removed after everything that writes there
  GameSetup setup;                 // declared before the engine: outlives it
  std::unique_ptr<Engine> engine;
  std::unique_ptr<MatchRunner> runner;
  bool over = false;
};
