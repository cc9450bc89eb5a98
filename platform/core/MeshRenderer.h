#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Material.h"
#include "platform/core/Reflection.h"

/// Draws a built-in mesh ("cube", "brick", "sphere", "capsule", "cylinder", "cone", "plane",
/// "character", ...) with one or more materials. Disabled means hidden.
class MeshRenderer : public Component {
  BY_COMPONENT("MeshRenderer")

 public:
  std::string mesh = "cube";
  /// Recycled storage: renderers come and go with bricks and building pieces.
  using MaterialList = std::vector<std::shared_ptr<Material>, RecyclingAllocator<std::shared_ptr<Material>>>;
  MaterialList materials;
  bool castShadows = true;

  /// First material, or null.
  std::shared_ptr<Material> GetMaterial() const { return materials.empty() ? nullptr : materials[0]; }
  /// Makes `m` the only material.
  void SetMaterial(std::shared_ptr<Material> m) { materials = {std::move(m)}; }

  static void Describe(TypeBuilder<MeshRenderer>& t) {
    t.Field("mesh", &MeshRenderer::mesh)
        .Field("materials", &MeshRenderer::materials)
        .Field("castShadows", &MeshRenderer::castShadows);
  }
};
