/*
 * Folds a sweep's records into counts in one pass, then prints them as an aligned text table. Of
 * sorts each record into crashed, unfinished or ended. Ended levels alone reach the landmark
 * entries, from which Text takes win rates and percentiles.
 */
#include "app/sweep/SweepSummary.h"

#include <cstdio>
#include <set>

#include "app/sweep/SweepStats.h"

namespace {
// Text past 255 characters is cut. Each value's type must match its conversion, since the values
// pass through C varargs.
std::string Format(const char* format, auto... values) {
  char text[256];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}
double Percent(long part, long whole) {
  return whole > 0 ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0;
}
}  // namespace

SweepSummary SweepSummary::Of(const std::vector<SweepRecord>& records, double levelsPerSecond) {
  SweepSummary s;
  s.levelsPerSecond = levelsPerSecond;
  std::set<std::uint64_t> seeds;
  for (const SweepRecord& r : records) {
    // Inserted before the crash check, so a seed whose only record is a crash still counts.
    seeds.insert(r.seed);
    if (r.crashed) {
      ++s.crashes;
      continue;
    }
    ++s.levels;
    if (r.stalled) ++s.stalls;
    if (!r.ended) continue;
    ++s.ended;
    // The entry is created at its first ended level, so a listed landmark has at least one level
    // behind its rate.
    Landmark& l = s.landmarks[r.templateIndex];
    ++l.levels;
    l.seconds.push_back(r.seconds);
    if (r.result == "win") {
      ++s.wins;
      ++l.wins;
    }
  }
  s.seeds = static_cast<long>(seeds.size());
  return s;
}

std::string SweepSummary::Text() const {
  std::string t;
  t += Format("seeds     %ld\n", seeds);
  t += Format("levels    %ld (%ld ended)\n", levels, ended);
  t += Format("wins      %ld (%.1f %% of ended levels)\n", wins, Percent(wins, ended));
  t += Format("stalls    %ld\n", stalls);
  t += Format("crashes   %ld\n", crashes);
  t += "\nlandmark  levels   wins  win rate (95 % interval)   median [s]   p95 [s]\n";
  for (const auto& [index, l] : landmarks) {
    SweepStats::Interval ci = SweepStats::Wilson(l.wins, l.levels);
    t += Format("%8d  %6ld  %5ld  %5.1f %% (%5.1f-%5.1f %%)   %10.1f  %8.1f\n", index, l.levels, l.wins,
                Percent(l.wins, l.levels), ci.low * 100, ci.high * 100, SweepStats::Median(l.seconds),
                SweepStats::Percentile(l.seconds, 95));
  }
  t += Format("\nlevels per second  %.2f\n", levelsPerSecond);
  return t;
}
