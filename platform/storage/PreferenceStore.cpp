/*
 * Keeps named texts in memory and mirrors them to one JSON file in a locked directory. Open takes
 * the lock, clears leftovers and loads the file; after that GetString reads from memory, and
 * SetString changes memory and rewrites the whole file through AtomicFile. When loading finds
 * damage, a copy of the original text is kept first, and if that fails saving is turned off so the
 * file is not overwritten.
 */
#include "platform/storage/PreferenceStore.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <nlohmann/json.hpp>

#include "platform/core/JsonDepth.h"
#include "platform/core/Log.h"
#include "platform/storage/JsonRecord.h"

namespace {
// Has a resolution of one second, so KeepCopy must still tell apart names made within the same
// second. The fixed-width fields, largest first, make names sort by time.
std::string UtcStamp() {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y%m%dT%H%M%SZ", &utc);
  return buffer;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  // substr clips at the end of a shorter text, which then simply compares unequal.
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
  // The lock comes before any cleaning or reading: without it, RemoveTemps could delete a
  // temporary file that another running game is about to rename. The directory must exist first,
  // as the lock file lives in it.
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
  // A missing file is a normal first start and leaves the store empty.
  if (!e) store->Load(text);
  return store;
}

PreferenceStore::~PreferenceStore() {
  // Closing the descriptor releases the lock, so another game can open the directory from here on.
  if (lockFd >= 0) (void)files.Close(lockFd);
}

void PreferenceStore::Load(const std::string& text) {
  std::string problem;
  std::map<std::string, int> seen;  // entry name -> times named
  nlohmann::json object;
  if (JsonDepth::TooDeep(text)) {
    problem = "it " + JsonDepth::Problem();
  } else {
    // A JSON object keeps the last of two members of one name; the callback counts them.
    auto count = [&seen](int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
      // Depth 1 means the keys of the outermost object; keys of nested objects come deeper and are
      // not counted. For {"a":"1","a":"2"} the count of "a" is 2 and the object keeps "2".
      if (depth == 1 && event == nlohmann::json::parse_event_t::key && parsed.is_string())
        ++seen[parsed.get<std::string>()];
      return true;
    };
    // The last argument turns exceptions off; bad text yields a discarded value, tested next.
    object = nlohmann::json::parse(text, count, false);
    if (object.is_discarded() || !object.is_object()) problem = "it is not a JSON object";
  }
  if (problem.empty()) {
    int skipped = 0;
    for (auto it = object.begin(); it != object.end(); ++it) {
      if (it.value().is_string()) {
        // Good entries are kept even if others are faulty, so one wrong value does not cost the
        // player the rest.
        entries[it.key()] = it.value().get<std::string>();
      } else {
        ++skipped;
      }
    }
    if (skipped > 0) problem = "entries that are not text: " + std::to_string(skipped);
    for (const auto& [name, times] : seen) {
      if (times < 2) continue;
      problem += (problem.empty() ? "" : "; ") + std::string("entry \"") + JsonRecord::Shortened(name) +
                 "\" is there " + std::to_string(times) + " times, the last was kept";
    }
  }
  if (problem.empty()) return;
  // The copy has to be made now, because the next save writes only the loaded entries and would
  // drop whatever was skipped.
  std::optional<std::string> copy = KeepCopy(std::string(kFileName) + ".unreadable", text);
  if (!copy) TurnSavingOff(FilePath() + " could not be read and no copy of it could be kept");
  Log::Warning("preferences file " + FilePath() + " is unreadable in part (" + problem + "); " +
               (copy
                    ? "kept a copy in " + *copy
                    : std::string("no copy could be kept, so nothing is saved this run and the file stays as "
                                  "it is")) +
               ", loaded " + std::to_string(entries.size()) + " entries");
}

void PreferenceStore::TurnSavingOff(const std::string& reason) {
  // The first reason stands; later calls do not replace it.
  if (savingOff.empty()) savingOff = reason;
}

std::string PreferenceStore::GetString(const std::string& name) const {
  auto it = entries.find(name);
  // A name that was never stored and one stored with an empty text give the same result.
  return it == entries.end() ? std::string() : it->second;
}

// False does not always mean the value was refused: with saving off or a failed save, the new text
// still holds in memory for this run. Only text that is not UTF-8 leaves the old value in place.
bool PreferenceStore::SetString(const std::string& name, const std::string& text) {
  if (!JsonRecord::IsValidUtf8(name) || !JsonRecord::IsValidUtf8(text)) {
    Log::Error("preference \"" + JsonRecord::Shortened(name) +
               "\" not stored: names and texts must be UTF-8");
    return false;
  }
  entries[name] = text;
  if (!savingOff.empty()) return false;
  return Save();
}

bool PreferenceStore::Save() {
  nlohmann::json object = nlohmann::json::object();
  for (const auto& [name, text] : entries) object[name] = text;
  // Everything stored was checked to be UTF-8, so the replacing handler never changes a byte; it
  // only rules out an exception.
  std::string content = object.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  std::string failure = AtomicFile::Write(FilePath(), content, AtomicFile::kPrivate, files);
  // Runs after failures too, clearing a temporary file that the write could not remove itself.
  RemoveTemps();
  if (failure.empty()) {
    // The callback runs only once the new file is in place, never after a failed save.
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
  // A second copy in the same second finds the first name taken and ends in "-2.txt", the next in
  // "-3.txt".
  for (int n = 2; std::find(names.begin(), names.end(), name) != names.end(); ++n) {
    name = base + "-" + std::to_string(n) + ".txt";
  }
  std::string failure = AtomicFile::Write(PathOf(name), text, AtomicFile::kPrivate, files);
  RemoveTemps();
  if (failure.empty()) return PathOf(name);
  Log::Error("could not keep a copy of unreadable data: " + failure);
  return std::nullopt;
}

void PreferenceStore::RemoveTemps() {
  std::vector<std::string> names;
  // Cleaning is best effort: if listing or a removal fails, the file stays until a later call, and
  // neither loading nor saving is held up.
  if (files.ListDirectory(directory, names)) return;
  for (const std::string& n : names) {
    if (StartsWith(n, kTempPrefix)) (void)files.Remove(PathOf(n));
  }
}
