/*
 * Wraps another file system and lets one chosen call fail. Each counted operation asks Strike
 * first and reaches the wrapped object normally only when Strike says no.
 */
#include "platform/storage/FaultyFileSystem.h"

// Clearing the count makes `n` relative to this call: after FailNth(3, ENOSPC), a create and a
// write succeed and the fsync that follows fails.
void FaultyFileSystem::FailNth(int n, int error) {
  failAt = n;
  failErrno = error;
  counted = 0;
  fired = false;
  failedOperation.clear();
}

// The count goes on after the fault and while disarmed, so Counted() can measure a whole save.
// `fired` keeps the fault to a single one until the next FailNth.
bool FaultyFileSystem::Strike(const char* operation, std::error_code& error) {
  ++counted;
  if (fired || failAt <= 0 || counted != failAt) return false;
  fired = true;
  failedOperation = operation;
  error = std::error_code(failErrno, std::generic_category());
  return true;
}

std::error_code FaultyFileSystem::CreateExclusive(const std::string& path, int& fd, unsigned mode) {
  std::error_code error;
  if (Strike("create", error)) return error;
  return inner.CreateExclusive(path, fd, mode);
}

std::error_code FaultyFileSystem::Write(int fd, std::string_view data) {
  std::error_code error;
  if (Strike("write", error)) {
    (void)inner.Write(fd, data.substr(0, data.size() / 2));
    return error;
  }
  return inner.Write(fd, data);
}

std::error_code FaultyFileSystem::Sync(int fd) {
  std::error_code error;
  if (Strike("fsync", error)) return error;
  return inner.Sync(fd);
}

std::error_code FaultyFileSystem::Close(int fd) {
  std::error_code error;
  if (Strike("close", error)) {
    (void)inner.Close(fd);
    return error;
  }
  return inner.Close(fd);
}

std::error_code FaultyFileSystem::Rename(const std::string& from, const std::string& to) {
  std::error_code error;
  if (Strike("rename", error)) return error;
  return inner.Rename(from, to);
}

std::error_code FaultyFileSystem::SyncDirectory(const std::string& dir) {
  std::error_code error;
  if (Strike("directory sync", error)) return error;
  return inner.SyncDirectory(dir);
}
