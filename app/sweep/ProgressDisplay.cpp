/*
 * Keeps the latest counts of a sweep and prints them as a bar on a terminal or as plain lines
 * elsewhere. Update stores the counts and calls Draw once the interval since the last drawing is
 * over, while Finish draws regardless of it. Draw works out the rate and the time left and takes
 * its text from Line.
 */
#include "app/sweep/ProgressDisplay.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {
// Redraw interval of the bar, and of the plain line [s].
constexpr double kBarInterval = 0.2;
constexpr double kLineInterval = 5.0;
constexpr int kBarWidth = 30;

std::string Duration(double seconds) {
  // An unknown time left arrives as NAN; otherwise 125 gives "2:05" and 3725 gives "1:02:05".
  if (!std::isfinite(seconds) || seconds < 0) return "--:--";
  long s = std::lround(seconds);
  char text[32];
  if (s >= 3600)
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  else
    std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  return text;
}
}  // namespace

ProgressDisplay::ProgressDisplay(std::FILE* o, long t, long a)
    : out(o), terminal(::isatty(::fileno(o)) != 0), total(t), alreadyDone(a), done(a) {
  started = lastDraw = std::chrono::steady_clock::now();
}

std::string ProgressDisplay::Line(long done, long total, double rate, double left, long stalls,
                                  long crashes) {
  char text[200];
  std::snprintf(text, sizeof text, "%ld/%ld levels, %.1f levels/s, %s left, %ld stalls, %ld crashes", done,
                total, rate, Duration(left).c_str(), stalls, crashes);
  return text;
}

void ProgressDisplay::Update(long d, long s, long c) {
  done = d;
  stalls = s;
  crashes = c;
  double since = std::chrono::duration<double>(std::chrono::steady_clock::now() - lastDraw).count();
  if (since >= (terminal ? kBarInterval : kLineInterval)) Draw(false);
}

void ProgressDisplay::Note(const std::string& text) {
  // Wipes the bar so that the text takes its row; Draw then puts the bar back below.
  if (terminal && drawn) std::fputs("\r\033[K", out);
  std::fprintf(out, "%s\n", text.c_str());
  if (terminal && drawn) Draw(false);
  std::fflush(out);
}

void ProgressDisplay::Finish() {
  Draw(true);
  if (terminal) std::fputc('\n', out);
  std::fflush(out);
}

void ProgressDisplay::Draw(bool) {
  const auto now = std::chrono::steady_clock::now();
  lastDraw = now;
  const double elapsed = std::chrono::duration<double>(now - started).count();
  // Only this session's levels make the rate: with 400 of 1000 found at the start and 500 done
  // after 50 s, it is 2 levels/s with 250 s left, not the 10 levels/s that 500 / 50 would give.
  const long fresh = done - alreadyDone;
  const double rate = elapsed > 0 ? static_cast<double>(fresh) / elapsed : 0;
  const double left = rate > 0 ? static_cast<double>(total - done) / rate : NAN;
  const std::string line = Line(done, total, rate, left, stalls, crashes);
  if (!terminal) {
    std::fprintf(out, "sweep: %s\n", line.c_str());
    drawn = true;
    std::fflush(out);
    return;
  }
  const double share =
      total > 0 ? std::clamp(static_cast<double>(done) / static_cast<double>(total), 0.0, 1.0) : 1.0;
  // Cut, not rounded: 999 of 1000 fills 29 cells, so a full bar means done.
  const int filled = static_cast<int>(share * kBarWidth);
  std::string bar(static_cast<size_t>(filled), '#');
  bar.resize(kBarWidth, '.');
  // \r and erase-to-end-of-line: the bar is redrawn in place.
  std::fprintf(out, "\r[%s] %3.0f%% %s\033[K", bar.c_str(), share * 100.0, line.c_str());
  std::fflush(out);
  drawn = true;
}
