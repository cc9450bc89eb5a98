#pragma once
#include <vector>

/// The few statistics a sweep's summary and report need.
class SweepStats {
 public:
  /// The p-th percentile (0..100) by linear interpolation between the closest ranks; 0 for no values.
  static double Percentile(std::vector<double> values, double p);
  static double Median(std::vector<double> values) { return Percentile(std::move(values), 50); }

  struct Interval {
    double low = 0, high = 0;
  };
  /// Wilson score interval of a proportion `successes`/`trials` at normal quantile `z`
  /// (1.96: 95 %); [0, 1] when there are no trials.
  static Interval Wilson(long successes, long trials, double z = 1.96);
};
