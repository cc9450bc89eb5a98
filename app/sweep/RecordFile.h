#pragma once
#include <string>
#include <vector>

#include "app/sweep/SweepRecord.h"

/// levels.jsonl: whole lines appended while a sweep runs, so a sweep killed at any moment leaves
/// at most a torn last line, which the next open cuts off.
class RecordFile {
 public:
  explicit RecordFile(std::string file) : path(std::move(file)) {}
  ~RecordFile();
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  /// Reads every record; a last line without its newline is dropped (and cut from the file when
  /// `repair`). Lines that are not records are skipped and counted in `skipped`.
  std::vector<SweepRecord> Read(bool repair, int& skipped, std::string& error);
  /// Appends the lines of `records` in one write, each ending in a newline.
  bool Append(const std::vector<SweepRecord>& records, std::string& error);
  /// Replaces the file atomically by `records` in seed order.
  bool Rewrite(std::vector<SweepRecord> records, std::string& error);

  /// Writes `text` to `path` through the one durable atomic writer (AtomicFile).
  static bool WriteAtomically(const std::string& path, const std::string& text, std::string& error);

 private:
  void Close();
  std::string path;
  int appendFd = -1;
};
