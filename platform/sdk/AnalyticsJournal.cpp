/*
 * Stamps analytics records, holds them in memory as finished lines and appends them to a
 * size-capped file. Add and AddMembers both end in Push; Flush joins the waiting lines and passes
 * them to Append, which makes the folder, checks free space, repairs the file's end once and
 * rotates when needed before it writes. Flush clears the lines only after Append reports success,
 * so a failed write is retried with the records still held. Nothing here takes a lock, so calls on
 * one journal must not overlap.
 */
#include "platform/sdk/AnalyticsJournal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <random>

#include "platform/core/FileReader.h"
#include "platform/core/Log.h"
#include "platform/sdk/JsonText.h"

namespace {
constexpr size_t kSpareLines = 16;
constexpr size_t kLineRoom = 512;

std::string Describe(const std::error_code& error) {
  return error.message();
}
}  // namespace

AnalyticsJournal::AnalyticsJournal(std::string dataDirectory, std::string fileName, std::string sessionId,
                                   WallClock wallClock, FileSystem& fileSystem, Limits fileLimits)
    : session(std::move(sessionId)),
      clock(wallClock ? std::move(wallClock) : WallClock(&SystemNow)),
      files(fileSystem),
      limits(fileLimits) {
  // Room for a usual record and a usual send, so that records a digit longer than the last
  // ones (a sequence number passing 9, 99, ...) still fit.
  spareLines.reserve(kSpareLines);
  flushText.reserve(kSpareLines * kLineRoom);
  // AddMembers copies this in as it stands, so quotes and escapes are made once, with the same
  // handling of bad UTF-8 as in Stamped.
  sessionJson =
      nlohmann::ordered_json(session).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  if (!dataDirectory.empty()) {
    folderPath = dataDirectory + "/" + kFolder;
    filePath = folderPath + "/" + fileName;
  }
}

AnalyticsJournal::~AnalyticsJournal() {
  if (!lines.empty()) Flush();
  if (!lines.empty())
    Log::Warning("analytics: " + std::to_string(lines.size()) + " records could not be written to " +
                 (filePath.empty() ? std::string("(no data directory)") : filePath) + " and are lost");
  if (droppedSinceWrite > 0)
    Log::Warning(
        "analytics: " + std::to_string(droppedSinceWrite) + " records were dropped while " +
        (filePath.empty() ? std::string("no data directory was set") : filePath + " could not be written"));
}

std::string AnalyticsJournal::Stamped(const nlohmann::ordered_json& fields) {
  nlohmann::ordered_json record;
  record["time"] = FormatUtc(clock());
  record["session"] = session;
  record["seq"] = nextSeq++;
  if (fields.is_object())
    for (auto it = fields.begin(); it != fields.end(); ++it) record[it.key()] = it.value();
  // Text that is not UTF-8 is replaced (U+FFFD) so every line stays valid JSON.
  return record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

void AnalyticsJournal::Add(const nlohmann::ordered_json& fields) {
  Push(Stamped(fields));
}

// The members are copied in unchecked, so they must hold no outer braces and no raw newline, which
// would split the record in two. Without members the line ends right after the number, as in
// "seq":7}.
void AnalyticsJournal::AddMembers(std::string_view members) {
  // The stamp as Stamped writes it: {"time":"...","session":"...","seq":N, then the members.
  std::string line = SpareLine();
  char time[kUtcRoom];
  const size_t timeLength = FormatUtc(clock(), time);
  line += "{\"time\":\"";
  line.append(time, timeLength);
  line += "\",\"session\":";
  line += sessionJson;
  line += ",\"seq\":";
  JsonText(line).Unsigned(nextSeq++);
  if (!members.empty()) {
    line += ',';
    line += members;
  }
  line += "}\n";
  Push(std::move(line));
}

std::string AnalyticsJournal::SpareLine() {
  if (spareLines.empty()) {
    std::string line;
    line.reserve(kLineRoom);
    return line;
  }
  std::string line = std::move(spareLines.back());
  spareLines.pop_back();
  // Drops the old text but keeps the buffer, which is what spares the next record an allocation.
  line.clear();
  return line;
}

void AnalyticsJournal::Push(std::string line) {
  lines.push_back(std::move(line));
  // The 1001st waiting line pushes out the first. Only the first drop since the last successful
  // write logs here; the count follows from ReportRecovery or the destructor.
  if (lines.size() > kMaxBuffered) {
    lines.pop_front();
    ++droppedTotal;
    if (droppedSinceWrite++ == 0)
      Log::Warning("analytics: more than " + std::to_string(kMaxBuffered) +
                   " records are waiting to be written; the oldest are dropped (the count follows)");
  }
}

bool AnalyticsJournal::Flush() {
  if (lines.empty()) return true;
  // After a write that left half a line behind, the newline ends that half, so the first new
  // record starts on a line of its own.
  flushText.assign(tornTail ? "\n" : "");
  for (const std::string& line : lines) flushText += line;
  std::string problem = Append(flushText);
  if (!problem.empty()) {
    if (!failing)
      Log::Warning("analytics: cannot write " + (filePath.empty() ? std::string("records") : filePath) +
                   " (" + problem + "); " + std::to_string(lines.size()) +
                   " records are kept for the next send");
    failing = true;
    return false;
  }
  // A few written lines keep their room for the next records.
  for (std::string& line : lines)
    if (spareLines.size() < kSpareLines) spareLines.push_back(std::move(line));
  lines.clear();
  tornTail = false;
  ReportRecovery();
  return true;
}

void AnalyticsJournal::ReportRecovery() {
  if (droppedSinceWrite > 0)
    Log::Warning("analytics: " + std::to_string(droppedSinceWrite) + " records were dropped while " +
                 filePath + " could not be written");
  droppedSinceWrite = 0;
  failing = false;
}

bool AnalyticsJournal::RoomToWrite() {
  std::uint64_t free = 0;
  if (files.FreeBytes(folderPath, free)) return !outOfSpace;  // cannot tell: go by the last write
  const bool room = free >= limits.reserveBytes;
  if (!room && !outOfSpace)
    Log::Warning("analytics: less than " + std::to_string(limits.reserveBytes >> 20) +
                 " MiB free on the device of " + folderPath +
                 "; records wait in memory so that progress can still be saved");
  outOfSpace = !room;
  return room;
}

std::uint64_t AnalyticsJournal::CutTornTail(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0 || info.st_size == 0) return 0;
  const off_t size = info.st_size;
  char last = '\n';
  if (::pread(fd, &last, 1, size - 1) != 1 || last == '\n') return 0;
  // Back to the last newline, a block at a time.
  off_t keep = 0;
  char block[4096];
  // `keep` at 0 means no newline found yet, since one found gives at least 1. With 10000 bytes and
  // the last newline at offset 5000, the first block covers 5903 to 9998 and finds nothing, the
  // second starts at 1807 and sets `keep` to 5001, so 4999 bytes are cut. A file without any
  // newline is cut to nothing.
  for (off_t end = size - 1; end > 0 && keep == 0;) {
    const off_t start = end > static_cast<off_t>(sizeof block) ? end - static_cast<off_t>(sizeof block) : 0;
    const ssize_t n = ::pread(fd, block, static_cast<size_t>(end - start), start);
    if (n <= 0) return 0;
    for (ssize_t k = n - 1; k >= 0; --k)
      if (block[k] == '\n') {
        keep = start + k + 1;
        break;
      }
    end = start;
  }
  if (::ftruncate(fd, keep) != 0) return 0;
  const auto cut = static_cast<std::uint64_t>(size - keep);
  Log::Warning("analytics: " + filePath + " ended in a torn line (an earlier run stopped mid-write); cut " +
               std::to_string(cut) + " bytes back to its last whole line");
  return cut;
}

std::string AnalyticsJournal::Rotate() {
  // Count what the oldest segment holds before it goes.
  std::string oldest;
  std::uint64_t dropped = 0;
  const std::string oldestPath = SegmentPath(limits.segments - 1);
  if (!FileReader::Read(oldestPath, oldest)) {
    for (char c : oldest) dropped += c == '\n' ? 1 : 0;
    (void)files.Remove(oldestPath);
    Log::Warning("analytics: dropped the oldest segment " + oldestPath + " (" + std::to_string(dropped) +
                 " records) to keep the files of " + filePath + " under " +
                 std::to_string(limits.segments * limits.segmentBytes >> 10) + " KiB");
  }
  // Goes from the oldest down, so that no rename overwrites a segment still to be moved: with 3
  // segments, .1 becomes .2 and then the file becomes .1. Failures are ignored, since early on the
  // older segments do not exist yet.
  for (int n = limits.segments - 1; n >= 1; --n) (void)files.Rename(SegmentPath(n - 1), SegmentPath(n));
  if (limits.segments <= 1) (void)files.Remove(filePath);
  if (dropped == 0) return {};
  nlohmann::ordered_json notice;
  notice["journal"] = "dropped";
  notice["records"] = dropped;
  return Stamped(notice);
}

std::string AnalyticsJournal::Append(std::string& text) {
  if (filePath.empty()) return "no data directory";
  if (!folderReady) {
    if (std::error_code e = files.CreateDirectories(folderPath)) return Describe(e);
    folderReady = true;
  }
  if (!RoomToWrite()) return "less than the space kept free for saving progress";
  // Reading is needed by CutTornTail, and O_APPEND puts each write at the end of the file wherever
  // the offset stands.
  auto open = [this] { return ::open(filePath.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0600); };
  int fd = open();
  if (fd < 0) {
    int error = errno;
    folderReady = false;  // the folder may have gone; make it again next time
    return Describe({error, std::generic_category()});
  }
  (void)::fchmod(fd, 0600);  // files of earlier versions were readable by everyone
  if (!tailChecked) {
    tailChecked = true;
    if (std::uint64_t cut = CutTornTail(fd)) {
      nlohmann::ordered_json notice;
      notice["journal"] = "cut";
      notice["bytes"] = cut;
      // The notice goes first in the text yet is stamped last: ahead of buffered records 1 to 5 it
      // carries seq 6, so numbers in the file are not strictly rising.
      text = Stamped(notice) + text;
    }
  }
  off_t before = ::lseek(fd, 0, SEEK_END);
  // An empty file is never rotated, so a text larger than a segment is still written. With the
  // default of 1048576 bytes, 1048000 in the file and 600 to add make 1048600, which rotates.
  if (before > 0 && static_cast<std::uint64_t>(before) + text.size() > limits.segmentBytes) {
    files.Close(fd);
    text = Rotate() + text;
    fd = open();
    if (fd < 0) return Describe({errno, std::generic_category()});
    // Measured again because a rename may have failed, and the cut after a failed write must go
    // back to the real end.
    before = ::lseek(fd, 0, SEEK_END);
  }
  if (std::error_code e = files.Write(fd, text)) {
    // Cut off whatever part of the text reached the file, so the retry writes whole lines only.
    if (before < 0 || ::ftruncate(fd, before) != 0) tornTail = true;
    files.Close(fd);
    // Makes RoomToWrite refuse further writes until a reading shows the reserve free again.
    if (e.value() == ENOSPC) outOfSpace = true;
    return Describe(e);
  }
  // The data is in the file once write() returned; a late close error is not worth a duplicate.
  if (std::error_code e = files.Close(fd))
    Log::Warning("analytics: closing " + filePath + ": " + Describe(e));
  return {};
}

std::string AnalyticsJournal::NewSessionId() {
  std::random_device device;
  // Two 32-bit draws fill the upper and lower half; the clock is mixed in because random_device
  // may be deterministic on some platforms.
  uint64_t bits = (static_cast<uint64_t>(device()) << 32) ^ device() ^
                  static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(bits));
  return text;
}

const std::string& AnalyticsJournal::RunSessionId() {
  static const std::string id = NewSessionId();
  return id;
}

std::chrono::system_clock::time_point AnalyticsJournal::SystemNow() {
  return std::chrono::system_clock::now();
}

std::string AnalyticsJournal::FormatUtc(std::chrono::system_clock::time_point time) {
  char text[kUtcRoom];
  return std::string(text, FormatUtc(time, text));
}

size_t AnalyticsJournal::FormatUtc(std::chrono::system_clock::time_point time, char (&text)[kUtcRoom]) {
  using namespace std::chrono;
  auto ms = duration_cast<milliseconds>(time.time_since_epoch()).count();
  // Division rounds towards zero: -250 ms gives second 0 and -250, which the branch below turns
  // into second -1 and 750, or 23:59:59.750 on the last day of 1969.
  long long seconds = ms / 1000;
  int millis = static_cast<int>(ms % 1000);
  if (millis < 0) {  // before 1970: floor, not truncate
    millis += 1000;
    --seconds;
  }
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm utc{};
  gmtime_r(&t, &utc);
  const int n = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                              utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, millis);
  // snprintf returns the length it would have needed, so the result is capped at the 95 characters
  // that fit.
  return n < 0 ? 0 : std::min(static_cast<size_t>(n), sizeof text - 1);
}
