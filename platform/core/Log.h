#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

/// Severity of a log line.
enum class LogLevel { Debug, Warning, Error };

/// One line written through Log.
struct LogLine {
  LogLevel level;
  std::string text;
};

/// Process-wide debug log. Lines go to standard error (unless muted) and to every attached capture,
/// so tests can check the game's fixed log lines.
class Log {
 public:
  static void Debug(std::string_view text);
  static void Warning(std::string_view text);
  static void Error(std::string_view text);
  static void Write(LogLevel level, std::string_view text);

  /// Minimum level printed to standard error (captures see every line). Default: Debug.
  static void SetStderrLevel(LogLevel level);
  /// Silences standard error entirely (captures still see lines).
  static void SetMuted(bool muted);
};

/// Collects every log line written while it lives (RAII). Captures may nest.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<LogLine>& Lines() const { return lines; }
  /// Number of lines whose text equals `text` exactly (any level, or the given one).
  int Count(std::string_view text) const;
  int Count(LogLevel level, std::string_view text) const;
  /// True if some line contains `fragment`.
  bool Contains(std::string_view fragment) const;
  void Clear() { lines.clear(); }

 private:
  friend class Log;
  std::vector<LogLine> lines;
};
