/*
 * Converts the settings of a sweep to and from the JSON object kept as sweep.json in a result
 * folder, and compares two such sets of settings. For fills the settings from parsed options; Save
 * writes all the fields and Load reads the same keys back, so a field added to one belongs in the
 * other. Callers of Load tell a new folder from an unreadable file by whether `error` was set.
 */
#include "app/sweep/SweepManifest.h"

#include <nlohmann/json.hpp>

#include "app/sweep/RecordFile.h"
#include "platform/storage/FileSystem.h"

// wallSeconds and levelsRun stay at zero. Seeds 1 to 100 as shard 2 of 4 become "1-100 shard 2/4".
SweepManifest SweepManifest::For(const SweepOptions& o) {
  SweepManifest m;
  m.levels = o.levels;
  m.maxSeconds = o.maxSeconds;
  m.scene = o.scene;
  m.templates = o.TemplateRange();
  m.seeds = std::to_string(o.firstSeed) + "-" + std::to_string(o.lastSeed);
  if (o.shardCount > 1)
    m.seeds += " shard " + std::to_string(o.shardIndex) + "/" + std::to_string(o.shardCount);
  m.jobs = o.jobs;
  return m;
}

// Seeds, jobs and the running totals are left out of the comparison; `why` names the first
// difference found.
bool SweepManifest::Compatible(const SweepManifest& o, std::string& why) const {
  if (levels != o.levels)
    why = "levels per seed " + std::to_string(levels) + " against " + std::to_string(o.levels);
  else if (maxSeconds != o.maxSeconds)
    why = "--max-seconds differs";
  else if (scene != o.scene)
    why = "the scene differs (\"" + scene + "\" against \"" + o.scene + "\")";
  else if (templates != o.templates)
    why = "--template differs (\"" + templates + "\" against \"" + o.templates + "\")";
  else
    return true;
  return false;
}

std::optional<SweepManifest> SweepManifest::Load(const std::string& dir, std::string& error) {
  std::string text;
  std::error_code ec = FileSystem::Real().ReadFile(dir + "/sweep.json", text);
  if (ec == std::errc::no_such_file_or_directory) return std::nullopt;
  nlohmann::json j = ec ? nlohmann::json() : nlohmann::json::parse(text, nullptr, false);
  if (!j.is_object()) {
    error = "cannot read " + dir + "/sweep.json" +
            (ec ? ": " + ec.message() : std::string(": not a JSON object"));
    return std::nullopt;
  }
  SweepManifest m;
  try {
    // A missing key takes its default, while one of the wrong type throws and ends in the catch
    // below.
    m.levels = j.value("levels", 1);
    m.maxSeconds = j.value("maxSeconds", 900.0);
    m.scene = j.value("scene", std::string());
    m.templates = j.value("templates", std::string());
    m.seeds = j.value("seeds", std::string());
    m.jobs = j.value("jobs", 0);
    m.wallSeconds = j.value("wallSeconds", 0.0);
    m.levelsRun = j.value("levelsRun", 0L);
  } catch (const nlohmann::json::exception& e) {
    error = "cannot read " + dir + "/sweep.json: " + e.what();
    return std::nullopt;
  }
  return m;
}

bool SweepManifest::Save(const std::string& dir, std::string& error) const {
  nlohmann::json j = {{"levels", levels},           {"maxSeconds", maxSeconds}, {"scene", scene},
                      {"templates", templates},     {"seeds", seeds},           {"jobs", jobs},
                      {"wallSeconds", wallSeconds}, {"levelsRun", levelsRun}};
  return RecordFile::WriteAtomically(dir + "/sweep.json", j.dump(2) + "\n", error);
}
