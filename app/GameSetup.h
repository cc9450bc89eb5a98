#pragma once
#include <memory>
#include <string>

class Engine;

/// Builds an engine with every subsystem and part type the game uses.
class GameSetup {
 public:
  struct Options {
    std::string assetsDir;  ///< empty: $BRICKYARD_ASSETS or the build's asset folder
    uint64_t seed = 0;      ///< 0: seed from the clock
    bool headless = true;
  };
  static std::unique_ptr<Engine> CreateEngine(const Options& options);
  /// Registers every part type with the scene-file registry (idempotent).
  static void RegisterAllComponents();
};
