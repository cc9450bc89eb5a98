#include "app/GameSetup.h"

#include <chrono>
#include <cstdlib>

#include "platform/core/Engine.h"
#include "platform/core/Reflection.h"

#ifndef BRICKYARD_ASSETS_DIR
#define BRICKYARD_ASSETS_DIR "assets"
#endif

void GameSetup::RegisterAllComponents() {
  static bool done = false;
  if (done) return;
  done = true;
  ComponentRegistry::Global();  // core parts register themselves
}

std::unique_ptr<Engine> GameSetup::CreateEngine(const Options& options) {
  RegisterAllComponents();
  auto engine = std::make_unique<Engine>();
  if (!options.assetsDir.empty()) {
    engine->assets.root = options.assetsDir;
  } else if (!std::getenv("BRICKYARD_ASSETS")) {
    engine->assets.root = BRICKYARD_ASSETS_DIR;
  }
  uint64_t seed = options.seed;
  engine->runSeed = seed;
  if (seed == 0)
    seed = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  engine->random.InitState(seed);
  return engine;
}
