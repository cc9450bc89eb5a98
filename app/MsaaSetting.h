#pragma once
#include <optional>
#include <string_view>

class PreferenceStore;

/// The player's choice of multisampling: `--msaa N` or the "msaa" field of the preference entry
/// "Settings" ("auto", 0, 2, 4 or 8). Auto leaves it to the renderer (none on a software one).
struct MsaaSetting {
  static constexpr int kAuto = -1;

  /// "auto", "0", "2", "4" or "8"; nullopt for anything else.
  static std::optional<int> Parse(std::string_view text);
  /// The "msaa" field of the "Settings" entry; nullopt when the store, the entry or the field is
  /// missing or unreadable (the entry belongs to the settings panel; a bad field never stops a run).
  static std::optional<int> FromSettings(const PreferenceStore* store);
};
