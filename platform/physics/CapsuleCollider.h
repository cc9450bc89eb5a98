#pragma once
#include "platform/core/Reflection.h"
#include "platform/physics/Collider.h"

/// A capsule around `center` whose length runs along local axis `direction` (0 x, 1 y, 2 z).
/// Its height scales with that axis, its radius with the larger of the other two.
class CapsuleCollider : public Collider {
  BY_COMPONENT("CapsuleCollider")

 public:
  Watched<float> radius{&transform, 0.5f};  ///< [units], > 0
  Watched<float> height{&transform, 2.0f};  ///< total length including both caps [units]
  Watched<int> direction{&transform, 1};

  CapsuleCollider() { ShapeFieldsAreWatched(); }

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
