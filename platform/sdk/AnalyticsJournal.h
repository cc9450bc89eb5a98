#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/storage/FileSystem.h"

/// How much room the analytics files may take (see AnalyticsJournal).
struct AnalyticsLimits {
  std::uint64_t reserveBytes = std::uint64_t{16} << 20;  ///< free space left for saving progress
  std::uint64_t segmentBytes = std::uint64_t{1} << 20;   ///< a file is rotated before it grows past this
  int segments = 3;                                      ///< files kept, the current one included
};

/// A local analytics sink: one JSON object per line in <data directory>/analytics/<file>. Each record
/// starts with "time" (ISO-8601 UTC with milliseconds), "session" (one id per run) and "seq" (1, 2, ...
/// per journal and run), followed by the caller's fields in their order.
///
/// Records are buffered until Flush. Flush appends them with one write and no fsync, so a frame never
/// waits on the device. If the file cannot be written (disk full, read-only directory, no data
/// directory) the records stay buffered for the next Flush and one warning is logged for the whole
/// run of failures; at most kMaxBuffered records are kept, the oldest dropped first, and the number
/// dropped is logged.
///
/// Saving progress comes first: while the device has less than the reserve free (and after a write
/// ran out of space, until it has again) nothing is written and records wait in the buffer. The
/// files are capped: a file that would grow past the segment size becomes <file>.1 (the one before
/// becomes <file>.2, and so on); the oldest segment is dropped with a warning counting its records.
/// A file that does not end in a newline (a crash of an earlier run mid-write) is cut back to its
/// last whole line when this run first writes to it. Both are noted in the file as a record
/// {"journal":"cut","bytes":N} or {"journal":"dropped","records":N}, so summaries can count them.
/// The files and the folder are private to the user.
class AnalyticsJournal {
 public:
  using WallClock = std::function<std::chrono::system_clock::time_point()>;
  static constexpr size_t kMaxBuffered = 1000;
  static constexpr const char* kFolder = "analytics";

  using Limits = AnalyticsLimits;

  /// `dataDirectory` may be empty (nothing can be written then, and records stay buffered).
  AnalyticsJournal(std::string dataDirectory, std::string fileName, std::string session, WallClock clock,
                   FileSystem& fileSystem, Limits limits = {});
  ~AnalyticsJournal();
  AnalyticsJournal(const AnalyticsJournal&) = delete;
  AnalyticsJournal& operator=(const AnalyticsJournal&) = delete;

  /// Stamps a record with time, session and the next sequence number, then `fields` in their order,
  /// and buffers it.
  void Add(const nlohmann::ordered_json& fields);
  /// The same for fields already written as JSON object members (`"a":1,"b":"x"`, as nlohmann
  /// writes them; none named like the stamp's): a record in play costs no heap then, once the
  /// buffers have grown.
  void AddMembers(std::string_view members);
  /// Appends every buffered record to the file. True when nothing is left buffered.
  bool Flush();

  size_t Buffered() const { return lines.size(); }
  /// Records dropped because the buffer was full, over the whole run.
  uint64_t Dropped() const { return droppedTotal; }
  /// Path of the file records go to (empty without a data directory).
  const std::string& FilePath() const { return filePath; }
  const std::string& Session() const { return session; }

  /// 16 random hexadecimal digits.
  static std::string NewSessionId();
  /// This run's id (one NewSessionId per process), so every sink of a run names the same session.
  static const std::string& RunSessionId();
  /// The system clock.
  static std::chrono::system_clock::time_point SystemNow();
  /// "2024-05-01T09:30:00.250Z".
  static std::string FormatUtc(std::chrono::system_clock::time_point time);
  static constexpr size_t kUtcRoom = 96;  ///< room for any int the compiler can imagine in each field
  /// FormatUtc into `out`; the length written.
  static size_t FormatUtc(std::chrono::system_clock::time_point time, char (&out)[kUtcRoom]);

 private:
  /// Writes `text` to the end of the file; what went wrong, or empty.
  std::string Append(std::string& text);
  /// Buffers a finished line (dropping the oldest past kMaxBuffered).
  void Push(std::string line);
  /// An empty string for the next line, with the room of a line already written if one is spare.
  std::string SpareLine();
  void ReportRecovery();
  /// A record stamped with time, session and the next sequence number, as one line.
  std::string Stamped(const nlohmann::ordered_json& fields);
  /// True when the device has at least the reserve free; says so once when it has not.
  bool RoomToWrite();
  /// Cuts a torn last line off the open file `fd`; the bytes cut (0 if it ends in a newline).
  std::uint64_t CutTornTail(int fd);
  /// Moves the file to <file>.1 and older segments one further, dropping the oldest; the notice
  /// record for the new file, or empty.
  std::string Rotate();
  std::string SegmentPath(int n) const { return n == 0 ? filePath : filePath + "." + std::to_string(n); }

  std::string folderPath;
  std::string filePath;
  std::string session;
  WallClock clock;
  FileSystem& files;
  std::deque<std::string> lines;
  std::vector<std::string> spareLines;  ///< written lines' buffers, for the next ones
  std::string flushText;                ///< what a Flush writes, kept for its room
  std::string sessionJson;              ///< the session as a JSON string
  uint64_t nextSeq = 1;
  uint64_t droppedTotal = 0;
  uint64_t droppedSinceWrite = 0;  ///< dropped during the current run of failures
  bool failing = false;            ///< the last write failed (the warning has been logged)
  bool folderReady = false;
  bool tornTail = false;  ///< a failed write left part of a line that could not be cut off again
  Limits limits;
  bool tailChecked = false;  ///< the file's last line was checked in this run
  bool outOfSpace = false;   ///< writing waits until the device has the reserve free again
};
