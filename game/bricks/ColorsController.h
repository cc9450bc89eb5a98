#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "game/bricks/ColorsInformation.h"
#include "platform/core/Color.h"
#include "platform/core/Component.h"
#include "platform/core/InstanceSlot.h"
#include "platform/core/Material.h"
#include "platform/core/Reflection.h"

/// The palette service of a scene: hands out the neutral material and deals colours from a
/// shuffled copy of the palette. Also home of the dim colour every coloured object writes into
/// its material's "_ColorDim".
class ColorsController : public Component {
  BY_COMPONENT("ColorsController")

 public:
  static inline InstanceSlot<ColorsController> Instance;

  std::shared_ptr<ColorsInformation> _colorsInformation;  ///< the palette asset
  int index = 0;                                          ///< next dealing position; only grows
  std::vector<std::shared_ptr<Material>> result;          ///< dealing order, shuffled at creation

  /// Registers the instance and shuffles the dealing order.
  void Awake() override;

  /// The palette's neutral material (dropped bricks take it).
  std::shared_ptr<Material> GetDefaultMaterial() const;
  /// The player's colour, or the next colour of the dealing order (skipping the player's colour
  /// once). Past the end the order starts again from its beginning.
  ::Color GetColor(bool isPlayer);

  /// Shuffles `materials` into `result` with shuffle keys from a generator seeded with `seed`:
  /// stable ascending sort by one key per entry, drawn in list order.
  void Shuffle(uint64_t seed);

  /// HSV value lowered by 0.2 (not clamped), alpha 1.
  static ::Color DimColor(::Color c);
  /// Writes DimColor(c) into "_ColorDim" of `material` (if any).
  static void WriteDimColor(Material* material, ::Color c);
  static constexpr const char* kDimProperty = "_ColorDim";

  static void Describe(TypeBuilder<ColorsController>& t) {
    t.Field("_colorsInformation", &ColorsController::_colorsInformation)
        .Field("index", &ColorsController::index)
        .Field("result", &ColorsController::result);
  }
};
