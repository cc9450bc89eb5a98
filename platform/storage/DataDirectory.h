#pragma once
#include <string>

#include "platform/storage/FileSystem.h"

/// Where the game keeps its files: one directory per user, owned by one running game at a time
/// (see PreferenceStore).
class DataDirectory {
 public:
  /// $XDG_DATA_HOME/brickyard when XDG_DATA_HOME holds an absolute path, else
  /// $HOME/.local/share/brickyard (HOME, or the user's home from the password database). Empty if no
  /// home directory can be found.
  static std::string DefaultPath();

  /// The override when it is not empty, else DefaultPath(); created with its parents if missing.
  /// Returns the directory, or an empty string and a line for the user in `error`.
  static std::string Prepare(const std::string& overridePath, std::string& error,
                             FileSystem& fs = FileSystem::Real());
};
