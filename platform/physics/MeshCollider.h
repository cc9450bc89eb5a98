#pragma once
#include <string>
#include <vector>

#include "platform/core/Reflection.h"
#include "platform/physics/Collider.h"

/// A static triangle mesh: either a named primitive ("cube": unit cube, "plane": 10 x 10 at y = 0,
/// "quad": 1 x 1 in the xy plane, as the renderer draws them) or the given vertices and indices
/// (three per triangle), in local space, scaled with the object. Meant for static arena geometry;
/// with a RigidBody it can only be kinematic. Edits to vertex positions that keep the counts are
/// noticed only when the collider is enabled again.
class MeshCollider : public Collider {
  BY_COMPONENT("MeshCollider")

 public:
  std::string mesh;               ///< primitive name; empty to use vertices and indices
  std::vector<Vector3> vertices;  ///< [units]
  std::vector<int> indices;

  ShapeDesc BuildShape(Vector3 lossyScale) const override;
  ShapeKey Key() const override;

  static void Describe(TypeBuilder<MeshCollider>& t) {
    t.Field("isTrigger", &MeshCollider::isTrigger)
        .Field("center", &MeshCollider::center)
        .Field("mesh", &MeshCollider::mesh)
        .Field("vertices", &MeshCollider::vertices)
        .Field("indices", &MeshCollider::indices);
  }
};
