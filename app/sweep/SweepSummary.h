#pragma once
#include <map>
#include <string>
#include <vector>

#include "app/sweep/SweepRecord.h"

/// The counts of a sweep's records that summary.txt and the report's headline share.
struct SweepSummary {
  struct Landmark {
    long levels = 0;  ///< ended levels
    long wins = 0;
    std::vector<double> seconds;  ///< play time of every ended level [s]
  };
  long levels = 0;  ///< every recorded level, stalled ones included
  long ended = 0;
  long wins = 0;
  long stalls = 0;
  long crashes = 0;
  long seeds = 0;
  std::map<int, Landmark> landmarks;  ///< by template index
  double levelsPerSecond = 0;         ///< levels recorded per second of wall time

  /// `levelsPerSecond` comes from the sweep's bookkeeping, not from the records.
  static SweepSummary Of(const std::vector<SweepRecord>& records, double levelsPerSecond);
  /// summary.txt.
  std::string Text() const;
};
