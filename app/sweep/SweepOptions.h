#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

/// What `brickyard sweep` was asked to do (see HelpText and docs/SWEEP.md).
struct SweepOptions {
  std::uint64_t firstSeed = 0;  ///< --seeds A-B, both ends included
  std::uint64_t lastSeed = 0;
  int levels = 1;           ///< levels per seed, one headless run each
  int jobs = 0;             ///< worker processes; 0: one per core
  std::string scene;        ///< scene file instead of "Level1" (absolute once parsed)
  double maxSeconds = 900;  ///< game-time bound per level before it counts as stalled [s]
  int firstTemplate = -1;   ///< --template A[-B]: seed s starts at template A + s mod (B - A + 1); -1: none
  int lastTemplate = -1;
  int shardIndex = 1;  ///< --shard I/N: seeds A + (I-1), A + (I-1) + N, ...; 1 <= I <= N
  int shardCount = 1;
  std::string out;                 ///< result folder
  std::vector<std::string> merge;  ///< --merge DIR...: shard folders to join instead of running
  bool showHelp = false;

  /// The seeds of this shard, in increasing order.
  std::vector<std::uint64_t> Seeds() const;
  /// The building template `seed` starts at, or -1 when the sweep leaves the store's own.
  int TemplateFor(std::uint64_t seed) const;
  /// "A" or "A-B" as asked; empty without --template.
  std::string TemplateRange() const;
  /// True when `seed` is one of Seeds().
  bool Covers(std::uint64_t seed) const;

  /// Parses the words after "sweep"; on a bad one returns nullopt and sets `error`.
  static std::optional<SweepOptions> Parse(const std::vector<std::string>& args, std::string& error);
  static const char* HelpText();
};
