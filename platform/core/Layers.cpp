/*
 * Looks up layer names in one fixed table, where a name's position is its layer number. The order
 * must therefore match the constants in the header.
 */
#include "platform/core/Layers.h"

namespace {
const std::array<const char*, 32>& Names() {
  static const std::array<const char*, 32> names = {
      "Default", "TransparentFX", "IgnoreRaycast", "Ground", "Water", "UI", "Character", "Brick",
      "BrickBuild", "Obstacle", "Building", "Trigger", "", "", "", "", "", "", "", "", "", "", "", "",
      "", "", "", "", "", "", "", ""};
  return names;
}
}  // namespace

int Layers::NameToLayer(const std::string& name) {
  if (name.empty()) return -1;
  for (size_t i = 0; i < Names().size(); ++i)
    if (name == Names()[i]) return static_cast<int>(i);
  return -1;
}

std::string Layers::LayerToName(int layer) {
  if (layer < 0 || layer >= 32) return {};
  return Names()[static_cast<size_t>(layer)];
}

// Sets one bit per known name: "Ground" (3) and "Brick" (7) give 8 + 128 = 136. Unknown names are
// skipped silently.
uint32_t Layers::GetMask(std::initializer_list<const char*> names) {
  uint32_t mask = 0;
  for (const char* n : names) {
    int l = NameToLayer(n);
    if (l >= 0) mask |= 1u << l;
  }
  return mask;
}
