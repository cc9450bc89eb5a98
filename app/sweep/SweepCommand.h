#pragma once
#include <string>
#include <vector>

#include "app/sweep/SweepOptions.h"
#include "app/sweep/SweepRecord.h"

struct SweepManifest;
struct WorkerOutcome;
class WorkerCommand;

/// `brickyard sweep`: runs the seeds of a range in worker processes and keeps their records, or
/// joins the folders of several shards; either way writes levels.jsonl, summary.txt and
/// report.html and prints the summary.
class SweepCommand {
 public:
  /// Exit codes beyond 0 (all levels ended), 1 (a file could not be written), 2 (bad options).
  static constexpr int kStallsOrCrashes = 4;  ///< finished, but some level stalled or a worker crashed
  static constexpr int kInterrupted = 130;    ///< stopped by Ctrl-C or SIGTERM; run again to go on

  explicit SweepCommand(SweepOptions o) : options(std::move(o)) {}
  /// The words after "sweep" on the command line.
  static int Main(const std::vector<std::string>& args);

  int Run();
  int Merge();

 private:
  /// Sorted levels.jsonl, summary.txt and report.html in --out; prints the summary.
  bool WriteResults(const std::vector<SweepRecord>& records, const SweepManifest& manifest,
                    double levelsPerSecond);
  /// Records of one finished worker run (its level lines, and a crash record where it broke off).
  std::vector<SweepRecord> RecordsOf(std::uint64_t seed, const WorkerOutcome& outcome,
                                     const WorkerCommand& command) const;
  SweepOptions options;
};
