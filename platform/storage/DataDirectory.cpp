/*
 * Picks the per-user data folder from the override, the environment or the password database, in
 * that order, and creates it on request. DefaultPath only computes a path; Prepare is the step
 * that touches the disk.
 */
#include "platform/storage/DataDirectory.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace {
// Relative values are ignored, as the XDG base directory rules ask.
bool IsAbsolute(const char* path) {
  return path && path[0] == '/';
}

std::string HomeDirectory() {
  const char* home = std::getenv("HOME");
  if (IsAbsolute(home)) return home;
  passwd entry{};
  passwd* found = nullptr;
  char buffer[4096];
  // A user without an entry gives a zero result with `found` null, so both are tested. The entry's
  // strings live in `buffer`, hence the copy into the returned string.
  if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found &&
      IsAbsolute(found->pw_dir)) {
    return found->pw_dir;
  }
  return {};
}

// "/data//" becomes "/data", while "/" itself stays.
std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}
}  // namespace

std::string DataDirectory::DefaultPath() {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  if (IsAbsolute(dataHome)) return WithoutTrailingSlashes(dataHome) + "/brickyard";
  std::string home = HomeDirectory();
  if (home.empty()) return {};
  return WithoutTrailingSlashes(home) + "/.local/share/brickyard";
}

std::string DataDirectory::Prepare(const std::string& overridePath, std::string& error, FileSystem& fs) {
  // An override may be relative; only the environment's paths must be absolute.
  std::string dir = overridePath.empty() ? DefaultPath() : WithoutTrailingSlashes(overridePath);
  if (dir.empty()) {
    error = "no data directory: neither XDG_DATA_HOME nor HOME is set";
    return {};
  }
  if (std::error_code e = fs.CreateDirectories(dir)) {
    error = "cannot create data directory " + dir + ": " + e.message();
    return {};
  }
  return dir;
}
