/*
 * Assembles the engine and the process-wide services a run depends on. CreateEngine registers the
 * part types, sets the asset root, seeds the random generator and adds the game systems; OpenData
 * separately opens the store and publishes it and the analytics sinks through static setters.
 * Those setters receive raw pointers to objects owned here, so the destructor clears them.
 */
#include "app/GameSetup.h"

#include <chrono>
#include <cstdlib>

#include "app/AssetsLocation.h"
#include "game/GameComponents.h"
#include "game/GameSystems.h"
#include "game/persistence/Data_LoaderController.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflection.h"
#include "platform/sdk/AdSettings.h"
#include "platform/sdk/LocalEventAnalytics.h"
#include "platform/sdk/LocalProgressionAnalytics.h"
#include "platform/storage/DataDirectory.h"
#include "platform/storage/PreferenceStore.h"

void GameSetup::RegisterAllComponents() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterGameComponents(ComponentRegistry::Global());  // core parts register themselves
}

std::unique_ptr<Engine> GameSetup::CreateEngine(const Options& options) {
  RegisterAllComponents();
  auto engine = std::make_unique<Engine>();
  engine->assets.root = options.assetsDir.empty() ? FindAssetsDir() : options.assetsDir;
  uint64_t seed = options.seed;
  engine->runSeed = seed;
  // runSeed above keeps the requested value, so it stays 0 when the clock supplies the seed.
  if (seed == 0) seed = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  engine->random.InitState(seed);

  std::string dataDir = options.dataDir;
  AdSettings settings = AdSettings::Load(engine->assets.Resolve("config/ads.json"),
                                         dataDir.empty() ? std::string() : dataDir + "/ads.json");
  AddGameSystems(*engine, settings);
  return engine;
}

bool GameSetup::OpenData(const std::string& dataDirOverride, std::string& error) {
  dataDir = DataDirectory::Prepare(dataDirOverride, error);
  if (dataDir.empty()) return false;
  store = PreferenceStore::Open(dataDir, error);
  if (!store) return false;
  // The store is attached before Init runs; a failure above returns with none of these static
  // pointers set.
  Data_LoaderController::Attach(store.get());
  Data_LoaderController::Init();
  events = std::make_unique<LocalEventAnalytics>(dataDir);
  progression = std::make_unique<LocalProgressionAnalytics>(dataDir);
  EventAnalytics::SetInstance(events.get());
  ProgressionAnalytics::SetInstance(progression.get());
  return true;
}

GameSetup::GameSetup() = default;

GameSetup::~GameSetup() {
  if (events) {
    // Buffered events go out while the sink still exists; the members are destroyed only after
    // this body.
    events->SendBufferedEvents();
    EventAnalytics::SetInstance(nullptr);
  }
  if (progression) ProgressionAnalytics::SetInstance(nullptr);
  Data_LoaderController::Attach(nullptr);
}
