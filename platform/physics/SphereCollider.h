#pragma once
#include "platform/core/Reflection.h"
#include "platform/physics/Collider.h"

/// A sphere around `center`; its radius grows with the largest axis of the object's scale.
class SphereCollider : public Collider {
  BY_COMPONENT("SphereCollider")

 public:
  Watched<float> radius{&transform, 0.5f};  ///< [units], > 0

  SphereCollider() { ShapeFieldsAreWatched(); }

  ShapeDesc BuildShape(Vector3 lossyScale) const override;
  ShapeKey Key() const override;
  bool KeyEquals(const ShapeKey& key) const override;

  static void Describe(TypeBuilder<SphereCollider>& t) {
    t.Field("isTrigger", &SphereCollider::isTrigger)
        .Field("center", &SphereCollider::center)
        .Field("radius", &SphereCollider::radius);
  }
};
