#pragma once
// The palette the game's test fixtures share: red, blue, green and yellow field colours, the
// player blue, a grey neutral.
#include <memory>

#include "game/bricks/ColorsInformation.h"
#include "platform/core/Color.h"
#include "platform/core/Material.h"

namespace test_palette {

inline const Color kRed{0.9f, 0.2f, 0.18f, 1};
inline const Color kBlue{0.15f, 0.42f, 0.95f, 1};
inline const Color kGreen{0.18f, 0.78f, 0.3f, 1};
inline const Color kYellow{0.98f, 0.8f, 0.12f, 1};
inline const Color kGrey{0.62f, 0.62f, 0.64f, 1};

inline std::shared_ptr<ColorsInformation> MakePalette() {
  auto p = std::make_shared<ColorsInformation>();
  p->materials = {Material::Create("Red", kRed), Material::Create("Blue", kBlue),
                  Material::Create("Green", kGreen), Material::Create("Yellow", kYellow)};
  p->Colors = {kRed, kBlue, kGreen, kYellow};
  p->materialPlayer = Material::Create("Player", kBlue);
  p->defaultMaterial = Material::Create("Default", kGrey);
  p->playerColorIndex = 1;
  return p;
}

}  // namespace test_palette
