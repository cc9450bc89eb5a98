#pragma once
#include <optional>
#include <string>

#include "app/sweep/SweepOptions.h"

/// DIR/sweep.json: what the records of a folder were made with, and how long that took, so a
/// resumed sweep can refuse to mix in levels played another way and the summary can give a rate.
struct SweepManifest {
  int levels = 1;           ///< levels per seed
  double maxSeconds = 900;  ///< stall bound per level [s of game time]
  std::string scene;        ///< empty: "Level1"
  std::string templates;    ///< --template as asked; empty: the store's own
  std::string seeds;        ///< the range asked for, "A-B", with the shard "I/N" if any
  int jobs = 0;             ///< workers of the last session
  double wallSeconds = 0;   ///< wall time of every session that added levels [s]
  long levelsRun = 0;       ///< levels those sessions recorded

  static SweepManifest For(const SweepOptions& options);
  /// True when records made under `o` can stand beside these; else says why in `why`.
  bool Compatible(const SweepManifest& o, std::string& why) const;

  /// Reads DIR/sweep.json; nullopt when absent or unreadable (`error` set for the latter).
  static std::optional<SweepManifest> Load(const std::string& dir, std::string& error);
  bool Save(const std::string& dir, std::string& error) const;
};
