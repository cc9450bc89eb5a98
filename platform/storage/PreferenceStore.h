#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/storage/AtomicFile.h"
#include "platform/storage/FileSystem.h"

/// Named text entries kept in one file, prefs.json, of a data directory: a JSON object from entry
/// name to text. Every SetString rewrites the file durably and atomically (AtomicFile), so a crash
/// or kill at any moment leaves the old or the new file, never a torn or empty one. A prefs.json
/// that is a symbolic link stays one: the file it leads to is rewritten. The file and the copies
/// the store keeps are private to the user (0600). An open store holds a lock on prefs.lock: one
/// running game owns a data directory.
class PreferenceStore {
 public:
  static constexpr const char* kFileName = "prefs.json";
  static constexpr const char* kLockName = "prefs.lock";
  /// Every file the store writes is first written under a name with this prefix. Such a file found
  /// while the store owns the directory is left over from a failed save or a crash, and is removed.
  static constexpr const char* kTempPrefix = AtomicFile::kTempPrefix;

  /// Opens the store of `directory` (created if missing), takes its lock and reads prefs.json.
  /// Returns null and a line for the user in `error` if that fails, e.g. "another Brickyard is
  /// using DIR". An unreadable prefs.json (not JSON, an entry that is not text, an entry named
  /// twice) is not a failure: a copy is kept beside it (prefs.json.unreadable-<time>.txt), a
  /// warning logged, and the entries that read are kept (of an entry named twice, the last). If
  /// that copy cannot be written the store opens without saving (see SavingOff), so the data
  /// that could not be read is never overwritten.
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

  /// From now on nothing is written: every SetString changes memory only and returns false
  /// without a log line. `reason` says why, for the player (the first reason stays).
  void TurnSavingOff(const std::string& reason);
  /// Why saving is off; empty while the store saves.
  const std::string& SavingOff() const { return savingOff; }

  /// Called after every successful write of prefs.json, once the file is durable: where the
  /// directory lives on a storage that needs telling (the browser's IndexedDB), the hook tells it.
  void SetAfterSave(std::function<void()> hook) { afterSave = std::move(hook); }
  std::string FilePath() const { return PathOf(kFileName); }

 private:
  PreferenceStore(std::string dir, FileSystem& fileSystem) : directory(std::move(dir)), files(fileSystem) {}
  void Load(const std::string& text);
  bool Save();
  /// Removes temporary files left by failed saves or by a process that died while saving.
  void RemoveTemps();
  std::string PathOf(std::string_view name) const { return directory + "/" + std::string(name); }

  std::string directory;
  FileSystem& files;
  int lockFd = -1;
  std::string savingOff;
  std::map<std::string, std::string> entries;
  std::function<void()> afterSave;
};
