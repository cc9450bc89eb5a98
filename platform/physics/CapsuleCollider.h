#pragma once
#include "platform/core/Reflection.h"
#include "platform/physics/Collider.h"

/// A capsule around `center` whose length runs along local axis `direction` (0 x, 1 y, 2 z).
/// Its height scales with that axis, its radius with the larger of the other two.
class CapsuleCollider : public Collider {
  BY_COMPONENT("CapsuleCollider")

 public:
  float radius = 0.5f;  ///< [units], > 0
  float height = 2.0f;  ///< total length including both caps [units]
  int direction = 1;

  CapsuleCollider() {
    // radius through direction, declared in a row
    WatchShapeFields(&radius, static_cast<size_t>(reinterpret_cast<const char*>(&direction + 1) -
                                                  reinterpret_cast<const char*>(&radius)));
  }

  ShapeDesc BuildShape(Vector3 lossyScale) const override;
  ShapeKey Key() const override;
  bool KeyEquals(const ShapeKey& key) const override;

  static void Describe(TypeBuilder<CapsuleCollider>& t) {
    t.Field("isTrigger", &CapsuleCollider::isTrigger)
        .Field("center", &CapsuleCollider::center)
        .Field("radius", &CapsuleCollider::radius)
        .Field("height", &CapsuleCollider::height)
        .Field("direction", &CapsuleCollider::direction);
  }
};
