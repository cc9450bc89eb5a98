#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

/// Every file operation of the storage layer goes through this interface, so a test can make any
/// single write, flush, rename or directory sync fail and check that nothing is lost. Each operation
/// returns an empty error_code on success, else the system error (generic category, errno values).
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  /// Creates `path` for writing with permissions `mode` (less the umask); fails with EEXIST if
  /// anything is there already, a symbolic link included (never followed).
  virtual std::error_code CreateExclusive(const std::string& path, int& fd, unsigned mode) = 0;
  /// Writes all of `data`, retrying short and interrupted writes.
  virtual std::error_code Write(int fd, std::string_view data) = 0;
  /// Flushes the file's data and size to the device (fsync).
  virtual std::error_code Sync(int fd) = 0;
  /// Closes `fd`; the descriptor is gone even when an error is returned.
  virtual std::error_code Close(int fd) = 0;
  /// Atomically replaces `to` by `from` (both in one directory).
  virtual std::error_code Rename(const std::string& from, const std::string& to) = 0;
  /// Makes creations and renames inside `dir` durable (fsync of the directory itself).
  virtual std::error_code SyncDirectory(const std::string& dir) = 0;
  virtual std::error_code Remove(const std::string& path) = 0;
  /// Reads the whole file through FileReader (regular files only, size capped); ENOENT if it does
  /// not exist.
  virtual std::error_code ReadFile(const std::string& path, std::string& text) = 0;
  /// Where the symbolic link `path` points (its text as stored); EINVAL if `path` is not a link.
  virtual std::error_code ReadLink(const std::string& path, std::string& target) = 0;
  /// Names (not paths) of the entries of `dir`, without "." and "..", in no particular order.
  virtual std::error_code ListDirectory(const std::string& dir, std::vector<std::string>& names) = 0;
  /// Creates `dir` and its missing parents (private to the user: 0700), each made durable in its
  /// parent. No error if it is already a directory; ENOTDIR if something else is in the way.
  virtual std::error_code CreateDirectories(const std::string& dir) = 0;
  /// Bytes an unprivileged writer may still put on the device that holds `dir` (statvfs).
  virtual std::error_code FreeBytes(const std::string& dir, std::uint64_t& bytes) = 0;
  /// Opens (creating if needed) `path` and takes an exclusive advisory lock on it without waiting;
  /// EWOULDBLOCK if another open file already holds it, in this process or another. Closing `fd`
  /// releases the lock, and so does the end of the process, however it ends.
  virtual std::error_code LockFile(const std::string& path, int& fd) = 0;

  /// The operating system's file system.
  static FileSystem& Real();
};
