#include "platform/sdk/AnalyticsJournal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <random>

#include "platform/core/Log.h"

namespace {
std::string Describe(const std::error_code& error) {
  return error.message();
}
}  // namespace

AnalyticsJournal::AnalyticsJournal(std::string dataDirectory, std::string fileName, std::string sessionId,
                                   WallClock wallClock, FileSystem& fileSystem)
    : session(std::move(sessionId)),
      clock(wallClock ? std::move(wallClock) : WallClock(&SystemNow)),
      files(fileSystem) {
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

void AnalyticsJournal::Add(const nlohmann::ordered_json& fields) {
  nlohmann::ordered_json record;
  record["time"] = FormatUtc(clock());
  record["session"] = session;
  record["seq"] = nextSeq++;
  if (fields.is_object())
    for (auto it = fields.begin(); it != fields.end(); ++it) record[it.key()] = it.value();
  // Text that is not UTF-8 is replaced (U+FFFD) so every line stays valid JSON.
  lines.push_back(record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n");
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
  std::string text = tornTail ? "\n" : "";
  for (const std::string& line : lines) text += line;
  std::string problem = Append(text);
  if (!problem.empty()) {
    if (!failing)
      Log::Warning("analytics: cannot write " + (filePath.empty() ? std::string("records") : filePath) +
                   " (" + problem + "); " + std::to_string(lines.size()) +
                   " records are kept for the next send");
    failing = true;
    return false;
  }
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

std::string AnalyticsJournal::Append(const std::string& text) {
  if (filePath.empty()) return "no data directory";
  if (!folderReady) {
    if (std::error_code e = files.CreateDirectories(folderPath)) return Describe(e);
    folderReady = true;
  }
  int fd = ::open(filePath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) {
    int error = errno;
    folderReady = false;  // the folder may have gone; make it again next time
    return Describe({error, std::generic_category()});
  }
  off_t before = ::lseek(fd, 0, SEEK_END);
  if (std::error_code e = files.Write(fd, text)) {
    // Cut off whatever part of the text reached the file, so the retry writes whole lines only.
    if (before < 0 || ::ftruncate(fd, before) != 0) tornTail = true;
    files.Close(fd);
    return Describe(e);
  }
  // The data is in the file once write() returned; a late close error is not worth a duplicate.
  if (std::error_code e = files.Close(fd))
    Log::Warning("analytics: closing " + filePath + ": " + Describe(e));
  return {};
}

std::string AnalyticsJournal::NewSessionId() {
  std::random_device device;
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
  using namespace std::chrono;
  auto ms = duration_cast<milliseconds>(time.time_since_epoch()).count();
  long long seconds = ms / 1000;
  int millis = static_cast<int>(ms % 1000);
  if (millis < 0) {  // before 1970: floor, not truncate
    millis += 1000;
    --seconds;
  }
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char text[96];  // room for any int the compiler can imagine in each field
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, millis);
  return text;
}
