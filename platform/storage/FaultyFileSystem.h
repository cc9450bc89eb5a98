#pragma once
#include <optional>
#include <string>

#include "platform/storage/FileSystem.h"

/// For tests: forwards to another FileSystem and makes the n-th counted operation fail once with a
/// chosen errno (ENOSPC, EIO, ...). Counted operations are the ones a save makes: CreateExclusive,
/// Write, Sync, Close, Rename and SyncDirectory. A failing Write first writes half of its data, as a
/// disk that fills up part way through would; a failing Close still closes the descriptor.
class FaultyFileSystem : public FileSystem {
 public:
  explicit FaultyFileSystem(FileSystem& wrapped = FileSystem::Real()) : inner(wrapped) {}

  /// Arms one fault: the n-th counted operation from now (1 = the next one) fails with `error`.
  /// n = 0 disarms. Resets the count and Fired().
  void FailNth(int n, int error);
  /// True once the armed fault has happened.
  bool Fired() const { return fired; }
  /// Name of the operation that failed ("write", "fsync", "rename", ...), empty before.
  const std::string& FailedOperation() const { return failedOperation; }
  /// Counted operations since the last FailNth.
  int Counted() const { return counted; }

  std::error_code CreateExclusive(const std::string& path, int& fd, unsigned mode) override;
  std::error_code Write(int fd, std::string_view data) override;
  std::error_code Sync(int fd) override;
  std::error_code Close(int fd) override;
  std::error_code Rename(const std::string& from, const std::string& to) override;
  std::error_code SyncDirectory(const std::string& dir) override;
  std::error_code Remove(const std::string& path) override { return inner.Remove(path); }
  std::error_code ReadFile(const std::string& path, std::string& text) override {
    return inner.ReadFile(path, text);
  }
  std::error_code ReadLink(const std::string& path, std::string& target) override {
    return inner.ReadLink(path, target);
  }
  std::error_code ListDirectory(const std::string& dir, std::vector<std::string>& names) override {
    return inner.ListDirectory(dir, names);
  }
  std::error_code CreateDirectories(const std::string& dir) override { return inner.CreateDirectories(dir); }
  std::error_code LockFile(const std::string& path, int& fd) override { return inner.LockFile(path, fd); }
  /// The wrapped answer, or `freeBytes` once that is set (a disk that is filling up).
  std::error_code FreeBytes(const std::string& dir, std::uint64_t& bytes) override {
    if (freeBytes) {
      bytes = *freeBytes;
      return {};
    }
    return inner.FreeBytes(dir, bytes);
  }
  std::optional<std::uint64_t> freeBytes;

 private:
  /// Counts one operation; true (and the error to return) if this is the one to fail.
  bool Strike(const char* operation, std::error_code& error);

  FileSystem& inner;
  int failAt = 0;
  int failErrno = 0;
  int counted = 0;
  bool fired = false;
  std::string failedOperation;
};
