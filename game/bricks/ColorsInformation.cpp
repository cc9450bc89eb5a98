/*
 * Draws one palette material by random index.
 */
#include "game/bricks/ColorsInformation.h"

#include "platform/core/Random.h"

std::shared_ptr<Material> ColorsInformation::GetRandomColor(Random& random) const {
  // An empty palette uses up no draw from `random`.
  if (materials.empty()) return nullptr;
  return materials[static_cast<size_t>(random.Range(0, static_cast<int>(materials.size())))];
}
