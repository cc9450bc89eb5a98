/*
 * Carries out each storage operation with the matching POSIX call and turns errno into an
 * error_code. Output parameters for descriptors are set only on success, and descriptors opened
 * here are marked close-on-exec so that programs started by the game do not inherit them. A
 * durable replacement needs the calls in order: create, write, sync and close the new file, rename
 * it, then sync its directory.
 */
#include "platform/storage/PosixFileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/core/FileReader.h"

namespace {
// Call it straight after the failing call, since any later system or library call may change
// errno.
std::error_code LastError() {
  return {errno, std::generic_category()};
}

std::error_code Ok() {
  return {};
}
}  // namespace

FileSystem& FileSystem::Real() {
  // Built on first use and shared by every caller that does not pass its own file system.
  static PosixFileSystem real;
  return real;
}

std::error_code PosixFileSystem::CreateExclusive(const std::string& path, int& fd, unsigned mode) {
  // O_EXCL alone already refuses a symbolic link in the way; O_NOFOLLOW says so twice.
  int f =
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(mode));
  if (f < 0) return LastError();
  fd = f;
  return Ok();
}

std::error_code PosixFileSystem::Write(int fd, std::string_view data) {
  while (!data.empty()) {
    // write may take fewer bytes than asked: if 4096 of 10000 go out, the next round offers the
    // other 5904. On an error, the part already written stays in the file.
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return LastError();
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return Ok();
}

std::error_code PosixFileSystem::Sync(int fd) {
  // No retry on failure: after a failed fsync the kernel may have dropped the dirty pages, so a
  // second fsync can report success for data that never reached the device.
  if (::fsync(fd) != 0) return LastError();
  return Ok();
}

std::error_code PosixFileSystem::Close(int fd) {
  // Linux releases the descriptor even when close fails, so it is never retried.
  if (::close(fd) != 0 && errno != EINTR) return LastError();
  return Ok();
}

std::error_code PosixFileSystem::Rename(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return LastError();
  return Ok();
}

std::error_code PosixFileSystem::SyncDirectory(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return LastError();
  std::error_code result;
  // The error is captured before close, which could overwrite errno.
  if (::fsync(fd) != 0) result = LastError();
  ::close(fd);
  return result;
}

std::error_code PosixFileSystem::Remove(const std::string& path) {
  if (::unlink(path.c_str()) != 0) return LastError();
  return Ok();
}

std::error_code PosixFileSystem::ReadFile(const std::string& path, std::string& text) {
  return FileReader::Read(path, text);
}

std::error_code PosixFileSystem::ReadLink(const std::string& path, std::string& target) {
  std::string buffer(256, '\0');
  for (;;) {
    ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (n < 0) return LastError();
    // readlink cuts long text silently, so only a count below the buffer size proves the text is
    // whole. A link text of exactly 256 bytes fills the first buffer and is read again with 512.
    if (static_cast<size_t>(n) < buffer.size()) {
      buffer.resize(static_cast<size_t>(n));
      target = std::move(buffer);
      return Ok();
    }
    buffer.resize(buffer.size() * 2);  // the text may have been cut
  }
}

std::error_code PosixFileSystem::ListDirectory(const std::string& dir, std::vector<std::string>& names) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return LastError();
  names.clear();
  // readdir returns null both at the end and on failure; a cleared errno tells the two apart after
  // the loop.
  errno = 0;
  while (dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
  }
  std::error_code result = errno != 0 ? LastError() : Ok();
  ::closedir(d);
  return result;
}

// Walks down from the top: "a/b" tries "a", then "a/b". Trying mkdir first and accepting EEXIST
// also copes with another process creating the same directory meanwhile.
std::error_code PosixFileSystem::CreateDirectories(const std::string& dir) {
  std::filesystem::path prefix;
  for (const std::filesystem::path& part : std::filesystem::path(dir)) {
    prefix /= part;
    if (part.empty() || part == "/" || part == "." || part == "..") continue;
    if (::mkdir(prefix.c_str(), 0700) == 0) {
      // The new directory only survives a power loss once its parent's entry is on the device.
      std::filesystem::path parent = prefix.parent_path();
      // A one-part relative path such as "data" has an empty parent, which means the current
      // directory.
      if (std::error_code error = SyncDirectory(parent.empty() ? "." : parent.string())) return error;
      continue;
    }
    if (errno != EEXIST) return LastError();
    struct stat info {};
    // stat follows symbolic links, so a link to a directory counts as a directory.
    if (::stat(prefix.c_str(), &info) != 0) return LastError();
    if (!S_ISDIR(info.st_mode)) return std::make_error_code(std::errc::not_a_directory);
  }
  return Ok();
}

std::error_code PosixFileSystem::FreeBytes(const std::string& dir, std::uint64_t& bytes) {
  struct statvfs info {};
  if (::statvfs(dir.c_str(), &info) != 0) return LastError();
  // f_bavail leaves out blocks reserved for the superuser and counts in units of f_frsize: 1000
  // blocks of 4096 give 4096000 bytes. The cast makes the product 64 bits wide.
  bytes = static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
  return Ok();
}

std::error_code PosixFileSystem::LockFile(const std::string& path, int& fd) {
  int f = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (f < 0) return LastError();
  // flock ties the lock to this opening of the file, so even a second open in the same process is
  // refused.
  while (::flock(f, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    std::error_code error = LastError();
    ::close(f);
    return error;
  }
  fd = f;
  return Ok();
}
