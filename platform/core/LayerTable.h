#pragma once
#include <array>
#include <cstdint>
#include <initializer_list>
#include <nlohmann/json_fwd.hpp>
#include <string>

/// The names of an engine's physics layers (0..31) and the layers navigation treats specially.
/// The engine knows only "Default" (layer 0); a game names its own layers at set-up (Load), before
/// it reads scene files, which may name a layer ("Wall") or give its number.
class LayerTable {
 public:
  LayerTable();

  /// Layer number for a name; -1 if unknown or empty.
  int NameToLayer(const std::string& name) const;
  /// Name of a layer; empty if unnamed or outside 0..31.
  std::string LayerToName(int layer) const;
  /// Bit mask of the named layers (unknown names add nothing).
  uint32_t GetMask(std::initializer_list<const char*> names) const;
  /// Names a layer (ignored outside 0..31).
  void SetName(int layer, const std::string& name);

  /// Replaces the table with {"names": {"Name": number, ...}, "navigation": {"walkable": [names],
  /// "ignored": [names]}}. False (the table left as it was) with `error` set on a malformed table.
  bool Load(const nlohmann::json& doc, std::string& error);

  /// Static colliders on these layers are walkable navigation ground (others are obstacles).
  uint32_t navigationWalkable = 0;
  /// Colliders on these layers never become navigation geometry (things that move or get taken).
  uint32_t navigationIgnored = 0;

 private:
  std::array<std::string, 32> names;
};
