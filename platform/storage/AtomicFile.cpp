/*
 * Replaces a file's content so that a reader finds either the old or the new text in full. Write
 * follows symbolic links to the real file, fills and syncs a temporary file beside it, then
 * renames it over the target. An empty result means success; otherwise the text says what failed
 * and what state the target is in.
 */
#include "platform/storage/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>

namespace {
constexpr int kMaxLinks = 40;  // as the kernel allows in one path
}  // namespace

std::string AtomicFile::RandomSuffix() {
  // One generator per thread, so no lock is needed.
  static thread_local std::mt19937_64 generator{[] {
    std::random_device device;
    return (static_cast<uint64_t>(device()) << 32) ^ device();
  }()};
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(generator()));
  return text;
}

std::string AtomicFile::Target(const std::string& path, std::string& error, FileSystem& files) {
  std::filesystem::path target(path);
  for (int hops = 0;; ++hops) {
    std::string link;
    std::error_code e = files.ReadLink(target.string(), link);
    if (e.value() == EINVAL || e.value() == ENOENT) return target.string();  // not a link, or nothing yet
    if (e) {
      error = "cannot follow " + target.string() + ": " + e.message();
      return {};
    }
    // Forty links are followed; a forty-first ends the walk, which also stops a cycle.
    if (hops == kMaxLinks) {
      error = "cannot follow " + path + ": too many levels of symbolic links";
      return {};
    }
    std::filesystem::path next(link);
    // A relative link counts from the folder holding it: /data/a pointing to b/c gives /data/b/c.
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
}

std::string AtomicFile::Write(const std::string& path, std::string_view content, unsigned mode,
                              FileSystem& files) {
  std::string error;
  const std::string target = Target(path, error, files);
  if (target.empty()) return error + "; nothing written";
  std::filesystem::path targetPath(target);
  const std::string folder = targetPath.has_parent_path() ? targetPath.parent_path().string() : ".";
  // The temporary file shares the target's folder, as a rename cannot cross file systems.
  const std::string stem = (targetPath.has_parent_path() ? folder + "/" : std::string()) + kTempPrefix +
                           targetPath.filename().string() + ".";
  const std::string unchanged = "; " + target + " is unchanged";
  std::string temp;
  int fd = -1;
  std::error_code e;
  // A name can only be taken by chance or by someone who planted it; the next one is free.
  for (int attempt = 0; attempt < 8; ++attempt) {
    temp = stem + RandomSuffix();
    e = files.CreateExclusive(temp, fd, mode);
    if (e.value() != EEXIST) break;
  }
  if (e) return "creating " + temp + " failed: " + e.message() + unchanged;
  auto fail = [&](const char* step, std::error_code fault) {
    (void)files.Remove(temp);
    return std::string(step) + " " + temp + " failed: " + fault.message() + unchanged;
  };
  if ((e = files.Write(fd, content))) {
    (void)files.Close(fd);
    return fail("writing", e);
  }
  // Synced before the rename; otherwise a power loss could leave the target's name on incomplete
  // content.
  if ((e = files.Sync(fd))) {
    (void)files.Close(fd);
    return fail("flushing", e);
  }
  if ((e = files.Close(fd))) return fail("closing", e);
  if ((e = files.Rename(temp, target))) return fail("renaming", e);
  // The rename itself lasts only once the folder is synced. By now the new content is in place,
  // hence the different message.
  if ((e = files.SyncDirectory(folder))) {
    return "flushing folder " + folder + " failed: " + e.message() + "; " + target +
           " was replaced but may not survive a power loss";
  }
  return {};
}
