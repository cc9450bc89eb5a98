/*
 * Loads a whole regular file into a string, up to a byte limit, and reports failures as
 * std::error_code. Failed system calls carry errno in the generic category, while refused files
 * carry a code from a category defined here. Describe turns either kind into text with the path in
 * front.
 */
#include "platform/core/FileReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {
class FileReaderCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "file reader"; }
  std::string message(int value) const override {
    switch (value) {
      case FileReader::kNotRegularFile:
        return "not a regular file";
      case FileReader::kTooLarge:
        return "larger than the " + std::to_string(FileReader::kMaxSize >> 20) + " MiB a data file may have";
      default:
        return "unknown fault";
    }
  }
};

std::error_code LastError() {
  return {errno, std::generic_category()};
}
}  // namespace

const std::error_category& FileReader::Category() {
  // Error categories compare by address, so every code must share this one instance.
  static const FileReaderCategory category;
  return category;
}

std::error_code FileReader::Read(const std::string& path, std::string& text, size_t maxSize) {
  // O_NONBLOCK: opening a pipe without a writer would otherwise wait for one.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return LastError();
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    // Taken before close, which may overwrite errno.
    std::error_code error = LastError();
    ::close(fd);
    return error;
  }
  auto fail = [fd](int fault) {
    ::close(fd);
    return std::error_code(fault, Category());
  };
  // Checked on the open descriptor, so the answer holds for the very file read below, even if the
  // path is replaced meanwhile.
  if (!S_ISREG(info.st_mode)) return fail(kNotRegularFile);
  if (static_cast<unsigned long long>(info.st_size) > maxSize) return fail(kTooLarge);
  std::string result;
  result.reserve(static_cast<size_t>(info.st_size));
  char buffer[16384];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      std::error_code error = LastError();
      ::close(fd);
      return error;
    }
    // Zero bytes means end of file; an empty file succeeds with empty text.
    if (n == 0) break;
    // The file may grow while it is read.
    if (result.size() + static_cast<size_t>(n) > maxSize) return fail(kTooLarge);
    result.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  // Assigned only on success: after an error return the caller's text is unchanged.
  text = std::move(result);
  return {};
}

std::string FileReader::Describe(const std::string& path, const std::error_code& error) {
  return path + ": " + error.message();
}
