#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Color.h"
#include "platform/core/Material.h"
#include "platform/core/Reflection.h"

class Random;

/// The game's palette, a data asset authored with the level (assets/palettes/*.json). The first
/// four `materials` are the field colours; the game only reads it.
class ColorsInformation {
 public:
  std::vector<Color> Colors;                         ///< carried by the asset; nothing reads it
  std::vector<std::shared_ptr<Material>> materials;  ///< the palette, field colours first
  std::shared_ptr<Material> materialPlayer;          ///< its colour is the player's colour for dealing
  std::shared_ptr<Material> defaultMaterial;         ///< neutral material of dropped bricks
  int playerColorIndex = 0;                          ///< carried by the asset; nothing reads it
  /// The colour-blind aid's symbol of each entry of `materials` ("circle", "square", "triangle",
  /// "diamond", ...), in the same order; a palette without them shows no symbols.
  std::vector<std::string> symbols;
  std::string defaultSymbol;  ///< the symbol of `defaultMaterial`'s neutral colour ("cross")
  std::string assetPath;      ///< file it was loaded from

  /// One entry of `materials`, uniformly at random from `random` (the engine's shared generator).
  /// Null when the palette is empty.
  std::shared_ptr<Material> GetRandomColor(Random& random) const;

  static void Describe(TypeBuilder<ColorsInformation>& t) {
    t.Field("Colors", &ColorsInformation::Colors)
        .Field("materials", &ColorsInformation::materials)
        .Field("materialPlayer", &ColorsInformation::materialPlayer)
        .Field("defaultMaterial", &ColorsInformation::defaultMaterial)
        .Field("playerColorIndex", &ColorsInformation::playerColorIndex)
        .Field("symbols", &ColorsInformation::symbols)
        .Field("defaultSymbol", &ColorsInformation::defaultSymbol);
  }
};
