#pragma once
#include <memory>
#include <string>

class Engine;
class EventAnalytics;
class ProgressionAnalytics;
class PreferenceStore;

/// Builds an engine with every subsystem and part type the game uses, and owns what lives beside
/// it for a run: the preference store of the data directory and the analytics sinks.
class GameSetup {
 public:
  struct Options {
    std::string assetsDir;  ///< empty: FindAssetsDir()
    std::string dataDir;    ///< empty: no store and no analytics files (scene runs)
    uint64_t seed = 0;      ///< 0: seed from the clock
    bool headless = true;
  };

  /// Registers every part type with the scene-file registry (idempotent).
  static void RegisterAllComponents();
  /// An engine with physics, navigation, animation, input, UI and (with a data dir) the SDKs.
  static std::unique_ptr<Engine> CreateEngine(const Options& options);

  /// Opens the data directory (store with its lock, analytics sinks). False with `error` set when
  /// it cannot be used, e.g. another running game owns it.
  bool OpenData(const std::string& dataDirOverride, std::string& error);
  const std::string& DataDir() const { return dataDir; }
  /// The open preference store (null before OpenData succeeds).
  PreferenceStore* Store() const { return store.get(); }
  GameSetup();
  ~GameSetup();
  GameSetup(const GameSetup&) = delete;
  GameSetup& operator=(const GameSetup&) = delete;

 private:
  std::string dataDir;
  std::unique_ptr<PreferenceStore> store;
  std::unique_ptr<EventAnalytics> events;
  std::unique_ptr<ProgressionAnalytics> progression;
};
