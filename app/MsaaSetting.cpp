/*
 * Turns the multisampling choice, typed as text or stored as JSON, into a sample count by passing
 * both through Parse.
 */
#include "app/MsaaSetting.h"

#include <nlohmann/json.hpp>
#include <string>

#include "platform/storage/PreferenceStore.h"

std::optional<int> MsaaSetting::Parse(std::string_view text) {
  if (text == "auto") return kAuto;
  for (int n : {0, 2, 4, 8})
    if (text == std::to_string(n)) return n;
  return std::nullopt;
}

std::optional<int> MsaaSetting::FromSettings(const PreferenceStore* store) {
  if (!store || !store->HasKey("Settings")) return std::nullopt;
  // With exceptions off, malformed text yields a discarded value, which fails the object check
  // below.
  const nlohmann::json settings = nlohmann::json::parse(store->GetString("Settings"), nullptr, false);
  if (!settings.is_object()) return std::nullopt;
  const auto field = settings.find("msaa");
  if (field == settings.end()) return std::nullopt;
  if (field->is_string()) return Parse(field->get<std::string>());
  // Goes through text so the same list applies: 4 is accepted, 3 is not.
  if (field->is_number_integer()) return Parse(std::to_string(field->get<long long>()));
  return std::nullopt;
}
