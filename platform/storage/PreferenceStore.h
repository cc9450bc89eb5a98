#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/storage/FileSystem.h"

/// Named text entries kept in one file, prefs.json, of a data directory: a JSON object from entry
/// name to text. Every SetString rewrites the file durably and atomically (a new file is written,
/// flushed and renamed over the old one, then the directory is flushed), so a crash or kill at any
/// moment leaves the old or the new file, never a torn or empty one. An open store holds a lock on
/// prefs.lock: one running game owns a data directory.
class PreferenceStore {
 public:
  static constexpr const char* kFileName = "prefs.json";
  static constexpr const char* kLockName = "prefs.lock";
  /// Every file the store writes is first written under a name with this prefix. Such a file found
  /// while the store owns the directory is left over from a failed save or a crash, and is removed.
  static constexpr const char* kTempPrefix = ".brickyard-tmp-";

  /// Opens the store of `directory` (created if missing), takes its lock and reads prefs.json.
  /// Returns null and a line for the user in `error` if that fails, e.g. "another Brickyard is
  /// using DIR". An unreadable prefs.json is not a failure: a copy is kept beside it
  /// (prefs.json.unreadable-<time>.txt), a warning logged, and the entries that read are kept.
  static std::unique_ptr<PreferenceStore> Open(const std::string& directory, std::string& error,
                                               FileSystem& fileSystem = FileSystem::Real());
  ~PreferenceStore();
  PreferenceStore(const PreferenceStore&) = delete;
  PreferenceStore& operator=(const PreferenceStore&) = delete;

  bool HasKey(const std::string& name) const { return entries.count(name) != 0; }
  /// The entry's text, or the empty string if absent.
  std::string GetString(const std::string& name) const;
  /// Sets the entry and rewrites the file before returning. If the file cannot be written, one
  /// error line is logged, false returned and the previous file left as it was; the entry stays set
  /// in memory, so the next successful save writes it. Name and text must be UTF-8 (JSON carries
  /// nothing else): otherwise nothing changes, an error line is logged and false returned.
  bool SetString(const std::string& name, const std::string& text);

  /// Writes `text` durably to a new file "<stem>-<UTC time>.txt" in the directory (a number is
  /// added when that name is taken) and returns its path; on failure logs one error line and
  /// returns nothing. Keeps a copy of data that could not be read before it gets overwritten.
  std::optional<std::string> KeepCopy(std::string_view stem, std::string_view text);

  std::string FilePath() const { return PathOf(kFileName); }

 private:
  PreferenceStore(std::string dir, FileSystem& fileSystem) : directory(std::move(dir)), files(fileSystem) {}
  void Load(const std::string& text);
  bool Save();
  /// Writes the file `name` of the directory atomically; returns what went wrong, empty on success.
  std::string WriteAtomically(const std::string& name, std::string_view content);
  /// Removes temporary files left by failed saves or by a process that died while saving.
  void RemoveTemps();
  std::string PathOf(std::string_view name) const { return directory + "/" + std::string(name); }

  std::string directory;
  FileSystem& files;
  int lockFd = -1;
  unsigned tempCounter = 0;
  std::map<std::string, std::string> entries;
};
