#pragma once
#include <array>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "game/bricks/PlayerInventory.h"

class Engine;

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

  /// The line of the last finished level (benchmarks tell levels apart by it).
  const std::string& LastLine() const { return lastLine; }
  /// Where each level's line is printed (null: only kept in LastLine, as benchmarks want).
  std::FILE* lineOutput = stdout;

 private:
  void OnSceneLoaded();
  void UpdateScriptedInput();
  void WatchLevel();
  void PressPrimary();
  void PressEndScreenButton();
  std::string LevelLine() const;
  /// LevelLine with the sweep's fields (--sweep-record); `ended` false for a level cut off.
  std::string RecordLine(bool ended) const;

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
  // Per level, for --sweep-record (kept per slot, so characters that left still count).
  std::array<CharacterTally, 4> tallies{};
  std::array<std::string, 4> colours;              ///< "#rrggbb" per slot; empty where no character
  std::array<Color, 4> colourSeen{};               ///< what `colours` was made from
  std::vector<double> roundEnds;                   ///< play time at each round's end [s]
  std::vector<std::array<int, 4>> roundDelivered;  ///< `delivered` at each round's end
  std::chrono::steady_clock::time_point wallStart;
  std::string lastLine;
  size_t nextTap = 0;
  std::vector<PlayerInventory*> inventories;  // reused every frame by WatchLevel
};
