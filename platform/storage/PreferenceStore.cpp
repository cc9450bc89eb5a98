#include "platform/storage/PreferenceStore.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/storage/JsonRecord.h"

namespace {
std::string UtcStamp() {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y%m%dT%H%M%SZ", &utc);
  return buffer;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}
}  // namespace

std::unique_ptr<PreferenceStore> PreferenceStore::Open(const std::string& directory, std::string& error,
                                                       FileSystem& fileSystem) {
  std::unique_ptr<PreferenceStore> store(new PreferenceStore(directory, fileSystem));
  if (std::error_code e = fileSystem.CreateDirectories(directory)) {
    error = "cannot create data directory " + directory + ": " + e.message();
    return nullptr;
  }
  std::string lockPath = store->PathOf(kLockName);
  if (std::error_code e = fileSystem.LockFile(lockPath, store->lockFd)) {
    if (e.value() == EWOULDBLOCK || e.value() == EAGAIN) {
      error = "another Brickyard is using " + directory;
    } else {
      error = "cannot lock " + lockPath + ": " + e.message();
    }
    return nullptr;
  }
  store->RemoveTemps();
  std::string text;
  std::error_code e = fileSystem.ReadFile(store->FilePath(), text);
  if (e && e.value() != ENOENT) {
    // Starting empty here would overwrite the player's data with the next save.
    error = "cannot read " + store->FilePath() + ": " + e.message();
    return nullptr;
  }
  if (!e) store->Load(text);
  return store;
}

PreferenceStore::~PreferenceStore() {
  if (lockFd >= 0) (void)files.Close(lockFd);
}

void PreferenceStore::Load(const std::string& text) {
  nlohmann::json object = nlohmann::json::parse(text, nullptr, false);
  std::string problem;
  if (object.is_discarded() || !object.is_object()) {
    problem = "it is not a JSON object";
  } else {
    int skipped = 0;
    for (auto it = object.begin(); it != object.end(); ++it) {
      if (it.value().is_string()) {
        entries[it.key()] = it.value().get<std::string>();
      } else {
        ++skipped;
      }
    }
    if (skipped > 0) problem = "entries that are not text: " + std::to_string(skipped);
  }
  if (problem.empty()) return;
  std::optional<std::string> copy = KeepCopy(std::string(kFileName) + ".unreadable", text);
  Log::Warning("preferences file " + FilePath() + " is unreadable in part (" + problem + "); " +
               (copy ? "kept a copy in " + *copy : std::string("no copy could be kept")) + ", loaded " +
               std::to_string(entries.size()) + " entries");
}

std::string PreferenceStore::GetString(const std::string& name) const {
  auto it = entries.find(name);
  return it == entries.end() ? std::string() : it->second;
}

bool PreferenceStore::SetString(const std::string& name, const std::string& text) {
  if (!JsonRecord::IsValidUtf8(name) || !JsonRecord::IsValidUtf8(text)) {
    Log::Error("preference \"" + JsonRecord::Shortened(name) +
               "\" not stored: names and texts must be UTF-8");
    return false;
  }
  entries[name] = text;
  return Save();
}

bool PreferenceStore::Save() {
  nlohmann::json object = nlohmann::json::object();
  for (const auto& [name, text] : entries) object[name] = text;
  // Everything stored was checked to be UTF-8, so the replacing handler never changes a byte; it
  // only rules out an exception.
  std::string content = object.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  std::string failure = WriteAtomically(kFileName, content);
  if (failure.empty()) {
    if (afterSave) afterSave();
    return true;
  }
  Log::Error("could not save preferences: " + failure);
  return false;
}

std::optional<std::string> PreferenceStore::KeepCopy(std::string_view stem, std::string_view text) {
  std::string base = std::string(stem) + "-" + UtcStamp();
  std::vector<std::string> names;
  (void)files.ListDirectory(directory, names);
  std::string name = base + ".txt";
  for (int n = 2; std::find(names.begin(), names.end(), name) != names.end(); ++n) {
    name = base + "-" + std::to_string(n) + ".txt";
  }
  std::string failure = WriteAtomically(name, text);
  if (failure.empty()) return PathOf(name);
  Log::Error("could not keep a copy of unreadable data: " + failure);
  return std::nullopt;
}

std::string PreferenceStore::WriteAtomically(const std::string& name, std::string_view content) {
  std::string target = PathOf(name);
  std::string temp;
  int fd = -1;
  std::error_code e;
  // A name can only be taken by a file a failed removal left behind; try the next one then.
  for (int attempt = 0; attempt < 8; ++attempt) {
    temp = PathOf(kTempPrefix + name + "." + std::to_string(getpid()) + "." + std::to_string(++tempCounter));
    e = files.CreateExclusive(temp, fd);
    if (e.value() != EEXIST) break;
  }
  std::string unchanged = "; " + target + " is unchanged";
  if (e) return "creating " + temp + " failed: " + e.message() + unchanged;
  auto fail = [&](const char* step, std::error_code error) {
    (void)files.Remove(temp);
    return std::string(step) + " " + temp + " failed: " + error.message() + unchanged;
  };
  if ((e = files.Write(fd, content))) {
    (void)files.Close(fd);
    return fail("writing", e);
  }
  if ((e = files.Sync(fd))) {
    (void)files.Close(fd);
    return fail("flushing", e);
  }
  if ((e = files.Close(fd))) return fail("closing", e);
  if ((e = files.Rename(temp, target))) return fail("renaming", e);
  if ((e = files.SyncDirectory(directory))) {
    return "flushing directory " + directory + " failed: " + e.message() + "; " + target +
           " was replaced but may not survive a power loss";
  }
  RemoveTemps();
  return {};
}

void PreferenceStore::RemoveTemps() {
  std::vector<std::string> names;
  if (files.ListDirectory(directory, names)) return;
  for (const std::string& n : names) {
    if (StartsWith(n, kTempPrefix)) (void)files.Remove(PathOf(n));
  }
}
