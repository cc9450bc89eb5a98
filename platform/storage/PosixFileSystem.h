/*
 * Declares the file system that works on the real disk, the one FileSystem::Real() hands out. It
 * has no fields: descriptors belong to the caller, who passes them back to Write, Sync and Close.
 */
#pragma once
#include "platform/storage/FileSystem.h"

/// FileSystem on the POSIX calls (open, write, fsync, rename, flock).
class PosixFileSystem : public FileSystem {
 public:
  std::error_code CreateExclusive(const std::string& path, int& fd, unsigned mode) override;
  std::error_code Write(int fd, std::string_view data) override;
  std::error_code Sync(int fd) override;
  std::error_code Close(int fd) override;
  std::error_code Rename(const std::string& from, const std::string& to) override;
  std::error_code SyncDirectory(const std::string& dir) override;
  std::error_code Remove(const std::string& path) override;
  std::error_code ReadFile(const std::string& path, std::string& text) override;
  std::error_code ReadLink(const std::string& path, std::string& target) override;
  std::error_code ListDirectory(const std::string& dir, std::vector<std::string>& names) override;
  std::error_code CreateDirectories(const std::string& dir) override;
  std::error_code FreeBytes(const std::string& dir, std::uint64_t& bytes) override;
  // The caller keeps `fd` open for as long as the lock is needed and ends it with Close.
  std::error_code LockFile(const std::string& path, int& fd) override;
};
