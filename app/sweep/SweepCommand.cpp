/*
 * Runs a range of seeds in worker processes and keeps their records in a folder, or merges several
 * such folders into one. Run locks the folder, checks its manifest against the options, reads the
 * records already there and queues the seeds that have none. The pool's callbacks then count
 * progress, turn each outcome into records through RecordsOf and append them to levels.jsonl. Both
 * Run and Merge end in WriteResults, which rewrites that file and makes the summary and the
 * report.
 */
#include "app/sweep/SweepCommand.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include "app/sweep/InterruptSignal.h"
#include "app/sweep/ProgressDisplay.h"
#include "app/sweep/RecordFile.h"
#include "app/sweep/SweepManifest.h"
#include "app/sweep/SweepReport.h"
#include "app/sweep/SweepSummary.h"
#include "app/sweep/WorkerCommand.h"
#include "app/sweep/WorkerPool.h"
#include "platform/storage/FileSystem.h"

namespace {
// A worker that writes nothing for this long on top of the game-time bound is hung [s]: a level
// writes its line well within its game time at the headless frame rate.
constexpr double kSilenceBase = 120.0;

// Tests the kill for silence before the signal, so a hung worker is told apart from one that died
// by itself.
std::string ExitStatusText(const WorkerOutcome& o) {
  if (o.silent) return "killed after writing nothing for too long";
  if (o.signal) {
    const char* name = ::strsignal(o.signal);
    return "signal " + std::to_string(o.signal) + (name ? std::string(" (") + name + ")" : std::string());
  }
  if (o.exitCode < 0) return "did not start";
  return "exit " + std::to_string(o.exitCode);
}

std::string ThisExecutable() {
  std::error_code ec;
  // Linux names the running program by this link; if it cannot be read, the bare name stands in.
  std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string("brickyard") : p.string();
}

int Cores() {
  unsigned n = std::thread::hardware_concurrency();
  return n ? static_cast<int>(n) : 1;
}
}  // namespace

int SweepCommand::Main(const std::vector<std::string>& args) {
  std::string error;
  auto options = SweepOptions::Parse(args, error);
  if (!options) {
    std::fprintf(stderr, "brickyard sweep: %s\n", error.c_str());
    return 2;
  }
  if (options->showHelp) {
    std::fputs(SweepOptions::HelpText(), stdout);
    return 0;
  }
  SweepCommand command(*options);
  return options->merge.empty() ? command.Run() : command.Merge();
}

// Turns what a worker printed into its seed's records. Exit code 3 with a stalled last record is a
// stall, and exit code 0 with the full count of records is a complete seed. Any other ending adds
// a crash record one place after the last record: with 3 levels asked and 2 records read, the
// crash is at place 3. Exit code 0 with too few records is thus a crash too.
std::vector<SweepRecord> SweepCommand::RecordsOf(std::uint64_t seed, const WorkerOutcome& outcome,
                                                 const WorkerCommand& command) const {
  std::vector<SweepRecord> records;
  // Lines that are no record, or carry another seed, are passed over.
  for (const std::string& line : outcome.stdoutLines)
    if (auto r = SweepRecord::FromLine(line); r && r->seed == seed) records.push_back(std::move(*r));
  const bool stalled = outcome.exitCode == 3 && !records.empty() && records.back().stalled;
  if (stalled) records.back().command = command.Reproduce(seed, records.back().place);
  const bool complete = outcome.exitCode == 0 && static_cast<int>(records.size()) == options.levels;
  if (!stalled && !complete) {
    SweepRecord crash;
    crash.seed = seed;
    crash.place = static_cast<int>(records.size()) + 1;
    crash.crashed = true;
    crash.exitStatus = ExitStatusText(outcome);
    crash.stderrTail = outcome.stderrTail;
    crash.command = command.Reproduce(seed, crash.place);
    crash.wallSeconds = outcome.wallSeconds;
    records.push_back(std::move(crash));
  }
  return records;
}

int SweepCommand::Run() {
  FileSystem& fs = FileSystem::Real();
  std::string error;
  if (std::error_code ec = fs.CreateDirectories(options.out)) {
    std::fprintf(stderr, "brickyard sweep: cannot create %s: %s\n", options.out.c_str(),
                 ec.message().c_str());
    return 1;
  }
  int lockFd = -1;
  // Taken before the folder's files are read, as the repairing Read below may truncate
  // levels.jsonl while another sweep appends to it.
  if (std::error_code ec = fs.LockFile(options.out + "/.lock", lockFd)) {
    std::fprintf(stderr, "brickyard sweep: %s is in use by another sweep (%s)\n", options.out.c_str(),
                 ec.message().c_str());
    return 1;
  }
  // Closes the lock's descriptor on each return from here on; declared this early, it is destroyed
  // after the results are written.
  struct Unlock {
    int fd;
    ~Unlock() { FileSystem::Real().Close(fd); }
  } unlock{lockFd};

  if (options.jobs == 0) options.jobs = Cores();
  SweepManifest manifest = SweepManifest::For(options);
  auto earlier = SweepManifest::Load(options.out, error);
  if (!error.empty()) {
    std::fprintf(stderr, "brickyard sweep: %s\n", error.c_str());
    return 1;
  }
  if (earlier) {
    std::string why;
    if (!earlier->Compatible(manifest, why)) {
      std::fprintf(stderr, "brickyard sweep: %s holds a sweep made another way (%s); use another --out\n",
                   options.out.c_str(), why.c_str());
      return 2;
    }
    // Time and levels add up over sessions: 1200 levels in 600 s, then 900 in 300 s, make 2100 in
    // 900 s, about 2.3 levels/s.
    manifest.wallSeconds = earlier->wallSeconds;
    manifest.levelsRun = earlier->levelsRun;
  }

  RecordFile file(options.out + "/levels.jsonl");
  int skipped = 0;
  std::vector<SweepRecord> records = file.Read(true, skipped, error);
  if (!error.empty()) {
    std::fprintf(stderr, "brickyard sweep: %s\n", error.c_str());
    return 1;
  }
  if (skipped)
    std::fprintf(stderr, "brickyard sweep: %d lines of levels.jsonl are not records; left out\n", skipped);
  std::set<std::uint64_t> done;
  long stalls = 0, crashes = 0;
  for (const SweepRecord& r : records) {
    // One record marks the seed as done, so a seed that stalled or crashed is not run again on the
    // next start.
    done.insert(r.seed);
    // The progress line counts this range's seeds; the summary counts the whole folder.
    if (options.Covers(r.seed)) {
      stalls += r.stalled;
      crashes += r.crashed;
    }
  }

  // Every worker gets a fresh data folder of its own, so each seed plays as on a new device.
  std::string tmpRoot = (std::filesystem::temp_directory_path() / "brickyard-sweep-XXXXXX").string();
  if (!::mkdtemp(tmpRoot.data())) {
    std::fprintf(stderr, "brickyard sweep: cannot make a temporary folder: %s\n", std::strerror(errno));
    return 1;
  }
  const WorkerCommand command(options, ThisExecutable());
  std::vector<WorkerJob> queue;
  const std::vector<std::uint64_t> seeds = options.Seeds();
  long alreadyDone = 0;
  for (std::uint64_t seed : seeds) {
    if (done.count(seed)) {
      alreadyDone += options.levels;
      continue;
    }
    queue.push_back({seed, command.WorkerArgs(seed, tmpRoot + "/" + std::to_string(seed))});
  }
  if (alreadyDone)
    std::fprintf(stderr, "brickyard sweep: %ld of %zu seeds already in %s; running the other %zu\n",
                 alreadyDone / options.levels, seeds.size(), options.out.c_str(), queue.size());

  const long total = static_cast<long>(seeds.size()) * options.levels;
  ProgressDisplay progress(stderr, total, alreadyDone);
  long progressDone = alreadyDone, sessionLevels = 0;
  std::map<std::uint64_t, int> linesSeen;
  bool writeFailed = false;
  WorkerPool::Callbacks callbacks;
  callbacks.onLine = [&](const WorkerJob& job, const std::string&) {
    // Counts lines as they arrive, up to the levels of a seed, so that extra output cannot push
    // the progress past the total.
    if (linesSeen[job.seed]++ < options.levels) ++progressDone;
  };
  callbacks.onDone = [&](const WorkerJob& job, const WorkerOutcome& outcome) {
    std::error_code ec;
    std::filesystem::remove_all(tmpRoot + "/" + std::to_string(job.seed), ec);
    if (outcome.interrupted) return;  // partial output of a seed is not kept; it runs again next time
    std::vector<SweepRecord> seedRecords = RecordsOf(job.seed, outcome, command);
    for (const SweepRecord& r : seedRecords) {
      stalls += r.stalled;
      crashes += r.crashed;
      // Stalled levels count for the rate, crashed ones do not.
      sessionLevels += !r.crashed;
      if (r.stalled || r.crashed)
        progress.Note("brickyard sweep: seed " + std::to_string(r.seed) + " level " +
                      std::to_string(r.place) +
                      (r.crashed ? " crashed (" + r.exitStatus + "): " : " stalled: ") + r.command);
    }
    // Tops the seed up to its full count: of 5 levels with 2 lines seen, 3 are added, so a crashed
    // seed does not leave the bar short.
    progressDone += options.levels - std::min(linesSeen[job.seed], options.levels);
    linesSeen.erase(job.seed);
    std::string appendError;
    // A failed append does not stop the sweep: the records stay in memory for WriteResults, and
    // writeFailed makes the exit code 1.
    if (!file.Append(seedRecords, appendError)) {
      std::fprintf(stderr, "brickyard sweep: %s\n", appendError.c_str());
      writeFailed = true;
    }
    records.insert(records.end(), seedRecords.begin(), seedRecords.end());
  };
  callbacks.onTick = [&] { progress.Update(progressDone, stalls, crashes); };

  const auto started = std::chrono::steady_clock::now();
  bool finished;
  {
    // Lives just for the pool's run, so the previous handlers are back before the results are
    // written; made before the pool, it also outlives it.
    InterruptSignal interrupt;
    WorkerPool pool(options.jobs, kSilenceBase + options.maxSeconds);
    finished = pool.Run(queue, callbacks, interrupt);
  }
  // May draw nothing if the last drawing is recent, but hands Finish the final counts.
  progress.Update(progressDone, stalls, crashes);
  progress.Finish();
  std::error_code ec;
  std::filesystem::remove_all(tmpRoot, ec);

  manifest.wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  manifest.levelsRun += sessionLevels;
  const double rate =
      manifest.wallSeconds > 0 ? static_cast<double>(manifest.levelsRun) / manifest.wallSeconds : 0;
  // writeFailed is tested last, so the results are still written after a failed append; error can
  // hold just Save's message here, as WriteResults prints its own.
  if (!manifest.Save(options.out, error) || !WriteResults(records, manifest, rate) || writeFailed) {
    if (!error.empty()) std::fprintf(stderr, "brickyard sweep: %s\n", error.c_str());
    return 1;
  }
  if (!finished) {
    std::fprintf(stderr,
                 "brickyard sweep: interrupted; finished seeds are kept in %s, the same command goes on\n",
                 options.out.c_str());
    return kInterrupted;
  }
  // The counts include this range's earlier records, so a resumed sweep reports an old crash
  // again.
  return stalls || crashes ? kStallsOrCrashes : 0;
}

int SweepCommand::Merge() {
  std::vector<SweepRecord> records;
  // Keyed by seed and place, so the order of the folders decides which copy of a level stays.
  std::set<std::pair<std::uint64_t, int>> seen;
  std::optional<SweepManifest> merged;
  double rate = 0;
  long duplicates = 0;
  std::string seedsText;
  for (const std::string& dir : options.merge) {
    std::string error;
    auto manifest = SweepManifest::Load(dir, error);
    if (!manifest) {
      std::fprintf(stderr, "brickyard sweep: %s\n",
                   error.empty() ? (dir + " holds no sweep.json").c_str() : error.c_str());
      return 1;
    }
    std::string why;
    if (merged && !merged->Compatible(*manifest, why)) {
      std::fprintf(stderr, "brickyard sweep: %s was made another way than %s (%s)\n", dir.c_str(),
                   options.merge.front().c_str(), why.c_str());
      return 2;
    }
    if (!merged)
      merged = *manifest;
    else {
      // The longest time, but the sum of the levels: 1000 levels in 500 s and 900 in 300 s make
      // 1900 in 500 s, or 3.8 levels/s, while the shards' own rates of 2 and 3 add to 5. Hence
      // rate is kept apart and handed to WriteResults.
      merged->wallSeconds = std::max(merged->wallSeconds, manifest->wallSeconds);
      merged->levelsRun += manifest->levelsRun;
      merged->jobs += manifest->jobs;
    }
    seedsText += (seedsText.empty() ? "" : ", ") + manifest->seeds;
    // The shards ran side by side: their rates add up.
    if (manifest->wallSeconds > 0) rate += static_cast<double>(manifest->levelsRun) / manifest->wallSeconds;
    RecordFile file(dir + "/levels.jsonl");
    int skipped = 0;
    // No repair, so a torn last line is left out but stays in the source folder's file.
    std::vector<SweepRecord> part = file.Read(false, skipped, error);
    if (!error.empty()) {
      std::fprintf(stderr, "brickyard sweep: %s\n", error.c_str());
      return 1;
    }
    for (SweepRecord& r : part) {
      if (!seen.insert({r.seed, r.place}).second) {
        ++duplicates;
        continue;
      }
      records.push_back(std::move(r));
    }
  }
  if (duplicates)
    std::fprintf(stderr,
                 "brickyard sweep: %ld levels appear in more than one folder; the first folder's are kept\n",
                 duplicates);
  // merged holds a value here: Main calls Merge with at least one folder, and a folder without a
  // manifest has returned above.
  merged->seeds = seedsText;
  FileSystem& fs = FileSystem::Real();
  if (std::error_code ec = fs.CreateDirectories(options.out)) {
    std::fprintf(stderr, "brickyard sweep: cannot create %s: %s\n", options.out.c_str(),
                 ec.message().c_str());
    return 1;
  }
  std::string error;
  if (!merged->Save(options.out, error) || !WriteResults(records, *merged, rate)) {
    if (!error.empty()) std::fprintf(stderr, "brickyard sweep: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

// Call it after the last Append, since it replaces levels.jsonl. Rewrite sorts its own copy, so
// the summary and the report get the records in the caller's order. The first failure ends it,
// which can leave a new levels.jsonl beside an older summary and report.
bool SweepCommand::WriteResults(const std::vector<SweepRecord>& records, const SweepManifest& manifest,
                                double levelsPerSecond) {
  std::string error;
  RecordFile file(options.out + "/levels.jsonl");
  if (!file.Rewrite(records, error)) {
    std::fprintf(stderr, "brickyard sweep: %s\n", error.c_str());
    return false;
  }
  const SweepSummary summary = SweepSummary::Of(records, levelsPerSecond);
  const std::string text = summary.Text();
  if (!RecordFile::WriteAtomically(options.out + "/summary.txt", text, error) ||
      !RecordFile::WriteAtomically(options.out + "/report.html",
                                   SweepReport::Html(records, summary, manifest), error)) {
    std::fprintf(stderr, "brickyard sweep: %s\n", error.c_str());
    return false;
  }
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
  return true;
}
