/*
 * Reads, appends to and rewrites a file of one record per line. Append opens the file on first use
 * and keeps the descriptor; a repairing Read and Rewrite close it before they change the file, and
 * the next Append opens it again. Failures come back as text in error, which is not cleared on
 * success, so a caller that tests it must pass it in empty.
 */
#include "app/sweep/RecordFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/storage/AtomicFile.h"
#include "platform/storage/FileSystem.h"

RecordFile::~RecordFile() {
  Close();
}

void RecordFile::Close() {
  if (appendFd >= 0) ::close(appendFd);
  appendFd = -1;
}

std::vector<SweepRecord> RecordFile::Read(bool repair, int& skipped, std::string& error) {
  skipped = 0;
  std::vector<SweepRecord> records;
  std::string text;
  std::error_code ec = FileSystem::Real().ReadFile(path, text);
  // No file yet is an empty sweep, not an error.
  if (ec == std::errc::no_such_file_or_directory) return records;
  if (ec) {
    error = "cannot read " + path + ": " + ec.message();
    return records;
  }
  size_t whole = text.rfind('\n');
  // One past the last newline. For the five bytes a, newline, b, newline, c this is 4, so c is
  // torn and a repair cuts the file to 4 bytes; otherwise the next Append would continue that
  // line.
  whole = whole == std::string::npos ? 0 : whole + 1;
  if (whole < text.size() && repair) {
    Close();
    if (::truncate(path.c_str(), static_cast<off_t>(whole)) != 0) {
      error = "cannot cut the torn last line of " + path + ": " + std::strerror(errno);
      return records;
    }
  }
  size_t start = 0;
  while (start < whole) {
    // Always finds one, as whole ends just past a newline.
    size_t end = text.find('\n', start);
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (line.empty()) continue;
    if (auto r = SweepRecord::FromLine(line))
      records.push_back(std::move(*r));
    else
      ++skipped;
  }
  return records;
}

bool RecordFile::Append(const std::vector<SweepRecord>& records, std::string& error) {
  if (records.empty()) return true;
  if (appendFd < 0) {
    appendFd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (appendFd < 0) {
      error = "cannot open " + path + ": " + std::strerror(errno);
      return false;
    }
  }
  std::string text;
  for (const SweepRecord& r : records) text += r.ToLine() + "\n";
  // One write of whole lines: a reader (or a crash) sees all of a seed's lines or a torn tail.
  if (std::error_code ec = FileSystem::Real().Write(appendFd, text)) {
    error = "cannot append to " + path + ": " + ec.message();
    return false;
  }
  return true;
}

bool RecordFile::Rewrite(std::vector<SweepRecord> records, std::string& error) {
  std::stable_sort(records.begin(), records.end());
  std::string text;
  for (const SweepRecord& r : records) text += r.ToLine() + "\n";
  // A later Append must open the new file, not write through a descriptor of the old one.
  Close();
  return WriteAtomically(path, text, error);
}

bool RecordFile::WriteAtomically(const std::string& target, const std::string& text, std::string& error) {
  std::string failure = AtomicFile::Write(target, text, AtomicFile::kShared);
  if (failure.empty()) return true;
  error = "cannot write " + target + ": " + failure;
  return false;
}
