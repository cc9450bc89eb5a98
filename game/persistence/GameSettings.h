#pragma once
#include <string>

class PreferenceStore;

/// The player's choices from the settings panel, kept in a preference entry of their own
/// ("Settings", a small JSON object), apart from the game's progress in "SaveData". Every field
/// has a default, so an absent or damaged entry reads as the defaults and play is as on a fresh
/// install; unknown members are ignored (a later game's settings read back here).
struct GameSettings {
  static constexpr const char* kEntryName = "Settings";

  bool soundEffects = true;
  bool colourSymbols = false;  ///< a symbol per palette colour on bricks, stacks, plots and panels
  bool vibration = true;       ///< a short pulse on a bump and a delivery (phones)
  bool frameStats = false;
  /// Multisampling: "auto" (the renderer decides) or a sample count 0, 2, 4 or 8, stored as the
  /// member "msaa" ("auto" as text, a count as a number).
  std::string msaa = "auto";

  /// The entry as stored, e.g. {"colourSymbols":false,"frameStats":false,"msaa":"auto",...}.
  std::string ToJson() const;
  /// Settings from an entry's text; members that are missing or of the wrong type keep their default.
  static GameSettings FromJson(const std::string& text);

  /// Reads the entry of `store` (null: the defaults).
  static GameSettings Load(const PreferenceStore* store);
  /// Writes the entry; false when the store could not save (the entry then stays set in memory).
  bool Save(PreferenceStore* store) const;

  /// The multisampling choices the panel steps through, in order.
  static constexpr const char* kMsaaChoices[] = {"auto", "0", "2", "4", "8"};
  /// The next choice after the current one (wrapping), for a tap on the panel's row.
  void NextMsaa();

  bool operator==(const GameSettings&) const = default;
};
