#pragma once
#include <chrono>
#include <cstdio>
#include <string>

/// The sweep's progress on standard error: a bar redrawn in place on a terminal, a plain line
/// every few seconds when the output goes to a file or a pipe.
class ProgressDisplay {
 public:
  /// `total`: levels of the whole sweep; `alreadyDone`: levels found in the folder at the start.
  ProgressDisplay(std::FILE* out, long total, long alreadyDone);

  /// Latest counts (levels recorded so far, this session's included); draws when it is time.
  void Update(long done, long stalls, long crashes);
  /// A line of its own (a stall, a crash) above the bar.
  void Note(const std::string& text);
  /// Draws the final state and ends the bar's line.
  void Finish();

  /// The text of one progress line (no bar), for the plain output and for tests.
  static std::string Line(long done, long total, double levelsPerSecond, double secondsLeft, long stalls,
                          long crashes);

 private:
  void Draw(bool final);  /// `final`: the last state, drawn whatever the interval
  std::FILE* out;
  bool terminal;
  long total, alreadyDone;
  long done = 0, stalls = 0, crashes = 0;
  std::chrono::steady_clock::time_point started, lastDraw;
  bool drawn = false;
};
