#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

/// One line of levels.jsonl: a level a worker played (ended or stalled), or the place in a run
/// where a worker crashed. The game's own per-level fields come first, the sweep's follow.
struct SweepRecord {
  std::uint64_t seed = 0;
  int place = 1;  ///< 1 for the run's first level
  // What the headless runner prints for every level.
  int level = 0;              ///< level number the game shows
  int templateIndex = 0;      ///< landmark (building template) of the level
  std::string result;         ///< "win", "lose"; empty when the level did not end
  std::optional<int> winner;  ///< slot of the last character left
  int rounds = 0;
  double seconds = 0;  ///< play time from the first tap to the end screen [s]
  std::array<int, 4> delivered{};
  std::vector<int> dropouts;  ///< slots in the order they dropped out
  // What a sweep adds.
  std::vector<double> roundEnds;                   ///< play time at each round's end [s]
  std::vector<std::array<int, 4>> roundDelivered;  ///< bricks delivered per slot by each round's end
  std::array<std::string, 4> colours;              ///< "#rrggbb" per slot, empty without a character
  std::array<int, 4> pickedUp{}, dropped{}, bumps{}, knockDowns{};
  bool ended = false;
  bool stalled = false;
  bool crashed = false;
  std::string exitStatus;               ///< crash: how the worker ended ("signal 6", "exit 1")
  std::vector<std::string> stderrTail;  ///< crash: the worker's last lines of standard error
  std::string command;                  ///< stall or crash: the command that reproduces it
  double wallSeconds = 0;               ///< wall-clock time of the level [s]

  /// The order records are kept in: by seed, then place.
  bool operator<(const SweepRecord& o) const { return seed != o.seed ? seed < o.seed : place < o.place; }

  /// One JSON line (no newline).
  std::string ToLine() const;
  /// Reads a line of ToLine or of the runner's --sweep-record; nullopt if it is not one.
  static std::optional<SweepRecord> FromLine(const std::string& line);
  /// True when the two records agree on everything but the wall time.
  bool SameOutcome(const SweepRecord& o) const;
};
