/*
 * Sends each line to every live capture and, if the mute flag and level allow, to standard error.
 * The level helpers all go through Write, and one process-wide state holds the settings and the
 * list of captures. Nothing here locks that state, so callers on several threads must synchronise
 * themselves.
 */
#include "platform/core/Log.h"

#include <algorithm>
#include <cstdio>

namespace {
struct LogState {
  LogLevel stderrLevel = LogLevel::Debug;
  bool muted = false;
  std::vector<LogCapture*> captures;
};
LogState& State() {
  // Built on first use, so logging from another file's static initialiser finds it ready.
  static LogState state;
  return state;
}
const char* Prefix(LogLevel level) {
  switch (level) {
    case LogLevel::Debug:
      return "";
    case LogLevel::Warning:
      return "warning: ";
    case LogLevel::Error:
      return "error: ";
  }
  return "";
}
}  // namespace

void Log::Debug(std::string_view text) {
  Write(LogLevel::Debug, text);
}
void Log::Warning(std::string_view text) {
  Write(LogLevel::Warning, text);
}
void Log::Error(std::string_view text) {
  Write(LogLevel::Error, text);
}

void Log::Write(LogLevel level, std::string_view text) {
  LogState& s = State();
  // Captures are filled before the mute and level test, so they receive lines that are never
  // printed.
  for (LogCapture* c : s.captures) c->lines.push_back({level, std::string(text)});
  if (!s.muted && level >= s.stderrLevel) {
    // A string_view need not end in a null character, hence the explicit length.
    std::fprintf(stderr, "%s%.*s\n", Prefix(level), static_cast<int>(text.size()), text.data());
  }
}

void Log::SetStderrLevel(LogLevel level) {
  State().stderrLevel = level;
}
void Log::SetMuted(bool muted) {
  State().muted = muted;
}

LogCapture::LogCapture() {
  State().captures.push_back(this);
}
LogCapture::~LogCapture() {
  auto& c = State().captures;
  // Removes by address, so captures may end in any order.
  c.erase(std::remove(c.begin(), c.end(), this), c.end());
}

int LogCapture::Count(std::string_view text) const {
  return static_cast<int>(
      std::count_if(lines.begin(), lines.end(), [&](const LogLine& l) { return l.text == text; }));
}
int LogCapture::Count(LogLevel level, std::string_view text) const {
  return static_cast<int>(std::count_if(
      lines.begin(), lines.end(), [&](const LogLine& l) { return l.level == level && l.text == text; }));
}
bool LogCapture::Contains(std::string_view fragment) const {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const LogLine& l) { return l.text.find(fragment) != std::string::npos; });
}
