#pragma once
// Shared by the fuzz targets: an in-memory file system (no disk I/O or fsync per input), the
// assets folder, and a check that aborts with a message (libFuzzer reports the abort as a crash).
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "platform/storage/FileSystem.h"

#ifndef BRICKYARD_ASSETS_DIR
#define BRICKYARD_ASSETS_DIR "assets"
#endif

/// Aborts the run when `condition` fails: an invariant of a loader was broken.
#define FUZZ_CHECK(condition)                                                            \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (0)

/// Files and directories kept in memory. Paths are compared as text; a file is visible once the
/// descriptor it was written through is closed.
class MemoryFileSystem : public FileSystem {
 public:
  std::map<std::string, std::string> files;

  std::error_code CreateExclusive(const std::string& path, int& fd, unsigned) override {
    if (files.count(path) || open.count(path)) return Error(EEXIST);
    fd = nextFd++;
    descriptors[fd] = path;
    open[path];
    return {};
  }
  std::error_code Write(int fd, std::string_view data) override {
    auto it = descriptors.find(fd);
    if (it == descriptors.end()) return Error(EBADF);
    open[it->second].append(data);
    return {};
  }
  std::error_code Sync(int fd) override { return descriptors.count(fd) ? std::error_code() : Error(EBADF); }
  std::error_code Close(int fd) override {
    auto it = descriptors.find(fd);
    if (it == descriptors.end()) return Error(EBADF);
    auto o = open.find(it->second);
    if (o != open.end()) {
      files[it->second] = std::move(o->second);
      open.erase(o);
    }
    descriptors.erase(it);
    return {};
  }
  std::error_code Rename(const std::string& from, const std::string& to) override {
    auto it = files.find(from);
    if (it == files.end()) return Error(ENOENT);
    std::string text = std::move(it->second);
    files.erase(it);
    files[to] = std::move(text);
    return {};
  }
  std::error_code SyncDirectory(const std::string&) override { return {}; }
  std::error_code Remove(const std::string& path) override {
    return files.erase(path) ? std::error_code() : Error(ENOENT);
  }
  std::error_code ReadFile(const std::string& path, std::string& text) override {
    auto it = files.find(path);
    if (it == files.end()) return Error(ENOENT);
    text = it->second;
    return {};
  }
  std::error_code ReadLink(const std::string&, std::string&) override { return Error(EINVAL); }  // no links
  std::error_code ListDirectory(const std::string& dir, std::vector<std::string>& names) override {
    std::string prefix = dir + "/";
    for (const auto& [path, text] : files)
      if (path.compare(0, prefix.size(), prefix) == 0 && path.find('/', prefix.size()) == std::string::npos)
        names.push_back(path.substr(prefix.size()));
    return {};
  }
  std::error_code CreateDirectories(const std::string&) override { return {}; }
  std::error_code FreeBytes(const std::string&, std::uint64_t& bytes) override {
    bytes = std::uint64_t{1} << 40;
    return {};
  }
  std::error_code LockFile(const std::string&, int& fd) override {
    fd = nextFd++;
    descriptors[fd] = std::string();
    return {};
  }

  /// Files of `dir` whose names start with `prefix`.
  int CountFiles(const std::string& dir, std::string_view prefix) {
    std::vector<std::string> names;
    (void)ListDirectory(dir, names);
    int n = 0;
    for (const std::string& name : names)
      if (name.compare(0, prefix.size(), prefix) == 0) ++n;
    return n;
  }

 private:
  static std::error_code Error(int e) { return {e, std::generic_category()}; }
  std::map<int, std::string> descriptors;
  std::map<std::string, std::string> open;
  int nextFd = 3;
};
