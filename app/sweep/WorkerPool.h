#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class InterruptSignal;

/// One run of the game's executable for one seed.
struct WorkerJob {
  std::uint64_t seed = 0;
  std::vector<std::string> args;  ///< arguments after the program name
};

/// How a worker's run ended and what it wrote.
struct WorkerOutcome {
  std::vector<std::string> stdoutLines;
  std::vector<std::string> stderrTail;  ///< the last lines of standard error
  int exitCode = -1;                    ///< -1 unless it exited
  int signal = 0;                       ///< the signal that ended it, 0 if it exited
  bool silent = false;                  ///< killed after writing nothing for too long
  bool interrupted = false;             ///< stopped by the sweep's Ctrl-C; its output is not a result
  double wallSeconds = 0;               ///< from start to end [s]
};

/// Runs jobs in up to `jobs` child processes of this executable (/proc/self/exe), reading their
/// standard output and error through pipes. Children get their own process group, so Ctrl-C
/// at a terminal reaches only the sweep, which then stops them itself.
class WorkerPool {
 public:
  /// `silenceLimit`: a worker that writes nothing for this long is killed [s].
  WorkerPool(int workers, double silence) : jobs(workers), silenceLimit(silence) {}

  struct Callbacks {
    std::function<void(const WorkerJob&, const std::string&)> onLine;    ///< each stdout line as it comes
    std::function<void(const WorkerJob&, const WorkerOutcome&)> onDone;  ///< every started job, once
    std::function<void()> onTick;                                        ///< a few times a second
  };
  /// Runs every job (in order of the list); returns false if `stop` cut it short.
  bool Run(const std::vector<WorkerJob>& queue, const Callbacks& callbacks, const InterruptSignal& stop);

  /// How many stderr lines a crash keeps.
  static constexpr size_t kStderrLines = 20;

 private:
  int jobs;
  double silenceLimit;
};
