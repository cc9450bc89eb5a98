/*
 * Converts the settings to JSON text and back, and moves that text in and out of a preference
 * store. Reading starts from the defaults and overwrites a field when its member passes a type or
 * list check, so one bad member leaves the others intact.
 */
#include "game/persistence/GameSettings.h"

#include <iterator>
#include <nlohmann/json.hpp>

#include "platform/storage/PreferenceStore.h"

namespace {

bool IsMsaaChoice(const std::string& value) {
  for (const char* c : GameSettings::kMsaaChoices) {
    if (value == c) return true;
  }
  return false;
}

void ReadBool(const nlohmann::json& j, const char* name, bool& field) {
  auto it = j.find(name);
  if (it != j.end() && it->is_boolean()) field = it->get<bool>();
}

}  // namespace

std::string GameSettings::ToJson() const {
  nlohmann::json j;
  j["soundEffects"] = soundEffects;
  j["colourSymbols"] = colourSymbols;
  j["vibration"] = vibration;
  j["frameStats"] = frameStats;
  if (msaa == "auto")
    j["msaa"] = "auto";
  else
    j["msaa"] = std::stoi(msaa);
  return j.dump();
}

GameSettings GameSettings::FromJson(const std::string& text) {
  GameSettings s;
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  // Text that does not parse gives a discarded value instead of an exception; that is no object
  // either, so it ends here with the defaults.
  if (!j.is_object()) return s;
  ReadBool(j, "soundEffects", s.soundEffects);
  ReadBool(j, "colourSymbols", s.colourSymbols);
  ReadBool(j, "vibration", s.vibration);
  ReadBool(j, "frameStats", s.frameStats);
  auto it = j.find("msaa");
  if (it != j.end()) {
    // Counts come as numbers; only the listed ones are taken, so a hand-edited 3 or 1e9 reads as "auto".
    std::string value;
    if (it->is_string())
      value = it->get<std::string>();
    else if (it->is_number_integer())
      value = std::to_string(it->get<long long>());
    if (IsMsaaChoice(value)) s.msaa = value;
  }
  return s;
}

GameSettings GameSettings::Load(const PreferenceStore* store) {
  if (!store || !store->HasKey(kEntryName)) return {};
  return FromJson(store->GetString(kEntryName));
}

bool GameSettings::Save(PreferenceStore* store) const {
  return store && store->SetString(kEntryName, ToJson());
}

void GameSettings::NextMsaa() {
  const size_t n = std::size(kMsaaChoices);
  for (size_t i = 0; i < n; ++i) {
    if (msaa == kMsaaChoices[i]) {
      // From "8" at index 4, (4 + 1) % 5 is 0, which wraps to "auto".
      msaa = kMsaaChoices[(i + 1) % n];
      return;
    }
  }
  msaa = kMsaaChoices[0];
}
