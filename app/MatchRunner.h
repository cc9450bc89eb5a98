#pragma once
#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/CommandLine.h"

class Engine;
class PlayerInventory;

/// Plays "Level1" level after level on an engine: scripted taps and axes, the autopilot, the end
/// screens' button, the interstitial's close control, and one JSON line per finished level.
/// The window front end drives it frame by frame; headless runs call RunHeadless.
class MatchRunner {
 public:
  MatchRunner(Engine& engine, const CommandLine& options);

  /// Loads the first level.
  void Begin();
  /// Call after every engine frame. Returns an exit code once the run is over.
  std::optional<int> AfterFrame();
  /// Headless loop: frames on the fixed clock until the run is over.
  int RunHeadless();

  /// Where each level's line is printed (null: nowhere, as benchmarks want).
  std::FILE* lineOutput = stdout;

 private:
  void OnSceneLoaded();
  void UpdateScriptedInput();
  void WatchLevel();
  void PressPrimary();
  void PressEndScreenButton();
  std::string LevelLine() const;

  Engine& engine;
  CommandLine options;
  int levelsFinished = 0;
  // Per level.
  double levelLoadTime = 0;
  int shownLevel = 0;
  int templateIndex = 0;
  bool tapped = false;
  bool finished = false;
  double finishTime = 0;
  double endScreenPressAt = -1;
  bool endPressed = false;
  std::string result;
  std::optional<int> winner;
  int rounds = 0;
  double seconds = 0;
  std::array<int, 4> delivered{};
  std::vector<int> dropouts;
  size_t nextTap = 0;
  std::vector<PlayerInventory*> inventories;  // reused every frame by WatchLevel
};
