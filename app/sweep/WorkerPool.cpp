/*
 * Runs jobs as child processes from a single thread and collects their output. Run fills free
 * slots through Spawn, waits in poll, passes what Drain reads through TakeLines to its sinks,
 * kills silent workers, and reaps a worker once both its pipes are closed. A Running entry carries
 * a worker's state through these steps. An interrupt leaves the loop and ends the remaining
 * workers with SIGTERM, then SIGKILL. The callbacks run on the calling thread, so a slow one
 * delays reading from every worker.
 */
#include "app/sweep/WorkerPool.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <deque>

#include "app/sweep/InterruptSignal.h"

namespace {
using Clock = std::chrono::steady_clock;

// How long stopped workers get to end on SIGTERM before SIGKILL [s].
constexpr double kStopGrace = 2.0;

// A descriptor of -1 means that pipe is closed; job points into the caller's queue.
struct Running {
  const WorkerJob* job = nullptr;
  pid_t pid = -1;
  int outFd = -1, errFd = -1;
  std::string outPartial, errPartial;
  std::deque<std::string> errLines;
  WorkerOutcome outcome;
  Clock::time_point started, lastOutput;
  bool killed = false;
};

double Since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

/// Starts the executable with `args`; the child's stdout and stderr go to two pipes.
bool Spawn(const WorkerJob& job, Running& r) {
  int out[2], err[2];
  // Close-on-exec keeps these descriptors out of the started program; the copies dup2 puts on 1
  // and 2 lack the flag and survive execv.
  if (::pipe2(out, O_CLOEXEC) != 0) return false;
  if (::pipe2(err, O_CLOEXEC) != 0) {
    ::close(out[0]);
    ::close(out[1]);
    return false;
  }
  std::vector<std::string> argvText;
  argvText.push_back("brickyard");
  argvText.insert(argvText.end(), job.args.begin(), job.args.end());
  std::vector<char*> argv;
  // Pointers are taken once argvText is complete, since a later push_back could move the strings.
  for (std::string& a : argvText) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t parent = ::getpid();
  pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);
    // A sweep killed outright takes its workers with it.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // A parent that died before prctl took effect triggers no signal, so a changed parent id is
    // checked as well.
    if (::getppid() != parent) ::_exit(127);
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    int devNull = ::open("/dev/null", O_RDONLY);
    if (devNull >= 0) ::dup2(devNull, STDIN_FILENO);
    ::execv("/proc/self/exe", argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  if (pid < 0) {
    ::close(out[0]);
    ::close(err[0]);
    return false;
  }
  ::setpgid(pid, pid);  // also from here, so it holds before the child runs
  r.job = &job;
  r.pid = pid;
  r.outFd = out[0];
  r.errFd = err[0];
  r.started = r.lastOutput = Clock::now();
  return true;
}

/// Moves whole lines out of `partial`; `flush` also takes an unterminated rest.
template <class Sink>
void TakeLines(std::string& partial, bool flush, Sink&& sink) {
  // With ab, a newline and cd in partial, the sink gets ab, and cd waits for a later read or a
  // flush.
  size_t start = 0, nl;
  while ((nl = partial.find('\n', start)) != std::string::npos) {
    sink(partial.substr(start, nl - start));
    start = nl + 1;
  }
  partial.erase(0, start);
  if (flush && !partial.empty()) {
    sink(partial);
    partial.clear();
  }
}

/// Reads what is there; closes the pipe at its end.
void Drain(int& fd, std::string& partial) {
  char buffer[8192];
  // One read per call: the pipe is blocking, and a second read could wait once the data poll
  // announced is used up.
  ssize_t n = ::read(fd, buffer, sizeof buffer);
  if (n > 0) {
    partial.append(buffer, static_cast<size_t>(n));
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    ::close(fd);
    fd = -1;
  }
}

void Reap(Running& r) {
  int status = 0;
  while (::waitpid(r.pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) r.outcome.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.outcome.signal = WTERMSIG(status);
  r.outcome.wallSeconds = Since(r.started);
  r.outcome.stderrTail.assign(r.errLines.begin(), r.errLines.end());
}
}  // namespace

bool WorkerPool::Run(const std::vector<WorkerJob>& queue, const Callbacks& cb, const InterruptSignal& stop) {
  std::vector<Running> running;
  size_t next = 0;
  // The returned sink refers to r inside the running vector, which can move its elements, so it is
  // used at once and not kept.
  auto keepErr = [](Running& r) {
    return [&r](std::string line) {
      r.errLines.push_back(std::move(line));
      if (r.errLines.size() > kStderrLines) r.errLines.pop_front();
    };
  };
  auto keepOut = [&cb](Running& r) {
    return [&r, &cb](std::string line) {
      if (cb.onLine) cb.onLine(*r.job, line);
      r.outcome.stdoutLines.push_back(std::move(line));
    };
  };
  Clock::time_point lastTick = Clock::now();
  while (!stop.Requested() && (next < queue.size() || !running.empty())) {
    while (running.size() < static_cast<size_t>(std::max(1, jobs)) && next < queue.size()) {
      Running r;
      if (!Spawn(queue[next], r)) {
        // No process to be had (fork or pipe failed): report it as that seed's crash.
        r.job = &queue[next];
        r.outcome.stderrTail.push_back(std::string("cannot start a worker: ") + std::strerror(errno));
        if (cb.onDone) cb.onDone(queue[next], r.outcome);
        ++next;
        continue;
      }
      running.push_back(std::move(r));
      ++next;
    }
    std::vector<pollfd> fds;
    if (stop.Fd() >= 0) fds.push_back({stop.Fd(), POLLIN, 0});
    for (Running& r : running) {
      if (r.outFd >= 0) fds.push_back({r.outFd, POLLIN, 0});
      if (r.errFd >= 0) fds.push_back({r.errFd, POLLIN, 0});
    }
    // The 100 ms limit lets the silence check and the tick run while no worker writes.
    int ready = ::poll(fds.data(), fds.size(), 100);
    if (ready < 0 && errno != EINTR) break;
    for (const pollfd& p : fds) {
      // A closed pipe may report POLLHUP alone, and its end still has to be read.
      if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
      for (Running& r : running) {
        if (p.fd == r.outFd) {
          Drain(r.outFd, r.outPartial);
          // Drain comes first: it sets the descriptor to -1 at the end of the pipe, which makes
          // this call flush an unterminated last line.
          TakeLines(r.outPartial, r.outFd < 0, keepOut(r));
          r.lastOutput = Clock::now();
        } else if (p.fd == r.errFd) {
          Drain(r.errFd, r.errPartial);
          TakeLines(r.errPartial, r.errFd < 0, keepErr(r));
          r.lastOutput = Clock::now();
        }
      }
    }
    for (Running& r : running) {
      if (!r.killed && Since(r.lastOutput) > silenceLimit) {
        // The entry stays in the list: once the kill has closed the pipes, the normal path below
        // reaps and reports it.
        r.killed = true;
        r.outcome.silent = true;
        ::kill(r.pid, SIGKILL);
      }
    }
    for (auto it = running.begin(); it != running.end();) {
      // Output can still sit in a pipe after its worker has exited, so both ends must be reached
      // before the outcome is reported.
      if (it->outFd >= 0 || it->errFd >= 0) {
        ++it;
        continue;
      }
      Reap(*it);
      if (cb.onDone) cb.onDone(*it->job, it->outcome);
      it = running.erase(it);
    }
    if (cb.onTick && Since(lastTick) >= 0.1) {
      lastTick = Clock::now();
      cb.onTick();
    }
  }
  // A stop that arrives after the last job has finished still counts as a full run.
  if (running.empty()) return !stop.Requested() || next >= queue.size();
  // Stopped: every worker is told to end, then made to.
  for (Running& r : running) ::kill(r.pid, SIGTERM);
  // The grace period is shared: ten stubborn workers take about 2 s together, not 20.
  const Clock::time_point asked = Clock::now();
  for (Running& r : running) {
    for (int fd : {r.outFd, r.errFd})
      if (fd >= 0) ::close(fd);
    int status = 0;
    while (::waitpid(r.pid, &status, WNOHANG) == 0) {
      if (Since(asked) > kStopGrace) {
        ::kill(r.pid, SIGKILL);
        ::waitpid(r.pid, &status, 0);
        break;
      }
      ::usleep(10'000);
    }
    // The status is not decoded here, so exitCode stays -1 and signal 0.
    r.outcome.interrupted = true;
    r.outcome.wallSeconds = Since(r.started);
    if (cb.onDone) cb.onDone(*r.job, r.outcome);
  }
  return false;
}
