/*
 * Calculations on a sweep's numbers that give a fixed answer for empty input instead of dividing
 * by zero.
 */
#include "app/sweep/SweepStats.h"

#include <algorithm>
#include <cmath>

double SweepStats::Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // For four values and p = 95 the rank is 2.85, so the result lies 85 % of the way from the third
  // to the fourth.
  const double rank = std::clamp(p, 0.0, 100.0) / 100.0 * static_cast<double>(values.size() - 1);
  const size_t below = static_cast<size_t>(std::floor(rank));
  const size_t above = std::min(below + 1, values.size() - 1);
  const double t = rank - static_cast<double>(below);
  return values[below] + (values[above] - values[below]) * t;
}

SweepStats::Interval SweepStats::Wilson(long successes, long trials, double z) {
  if (trials <= 0) return {0, 1};
  const double n = static_cast<double>(trials);
  const double phat = static_cast<double>(std::clamp(successes, 0L, trials)) / n;
  const double z2 = z * z;
  const double centre = (phat + z2 / (2 * n)) / (1 + z2 / n);
  // At 10 successes of 10 the bounds are about 0.72 and 1, not an interval of zero width.
  const double half = z / (1 + z2 / n) * std::sqrt(phat * (1 - phat) / n + z2 / (4 * n * n));
  return {std::max(0.0, centre - half), std::min(1.0, centre + half)};
}
