#pragma once
#include <string>
#include <string_view>

#include "platform/storage/FileSystem.h"

/// The one way the game and its tools replace a file: the store, the authoring tool's results,
/// scene dumps and screenshots. The content goes to a new file with an unpredictable name, created
/// exclusively in the target's folder (so nothing planted there is followed or overwritten), is
/// flushed to the device, renamed over the target, and the folder is flushed. A crash or kill at
/// any moment leaves the old file or the new one, never a torn or empty one.
///
/// A target that is a symbolic link stays one: the file it leads to is replaced, beside itself.
class AtomicFile {
 public:
  /// Every temporary file starts with this. One found later is left over from a crash or a
  /// failed removal; its owner (the store, for its directory) may remove it.
  static constexpr const char* kTempPrefix = ".brickyard-tmp-";
  /// Permissions of player data (the store, the copies it keeps).
  static constexpr unsigned kPrivate = 0600;
  /// Permissions of files meant to be shared (scenes, templates, screenshots).
  static constexpr unsigned kShared = 0644;

  /// Replaces `path` by a file holding `content`, with permissions `mode` (less the umask).
  /// Returns the empty string on success, else one sentence naming the file and the step that
  /// failed, saying whether the old file is unchanged.
  static std::string Write(const std::string& path, std::string_view content, unsigned mode,
                           FileSystem& fileSystem = FileSystem::Real());

  /// The file a write to `path` replaces: `path` itself, or the end of the symbolic links that
  /// start at it. Empty, with `error` set, when the links cannot be followed (a loop, say).
  static std::string Target(const std::string& path, std::string& error,
                            FileSystem& fileSystem = FileSystem::Real());

 private:
  /// 16 random hexadecimal digits for a temporary name.
  static std::string RandomSuffix();
};
