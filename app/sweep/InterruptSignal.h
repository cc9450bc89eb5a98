#pragma once

/// Ctrl-C and SIGTERM for a sweep: while installed, the signals only set a flag and wake poll()
/// through a pipe, so the sweep can stop its workers and keep what is done. A signal handler
/// reaches no object, hence the one flag and pipe per process behind this class.
class InterruptSignal {
 public:
  InterruptSignal();
  ~InterruptSignal();  ///< restores the previous handlers
  InterruptSignal(const InterruptSignal&) = delete;
  InterruptSignal& operator=(const InterruptSignal&) = delete;

  bool Requested() const;
  /// Readable once a signal arrived (for poll); -1 if the pipe could not be made.
  int Fd() const;
  /// The signal that arrived (SIGINT, SIGTERM), 0 before.
  int Signal() const;
};
