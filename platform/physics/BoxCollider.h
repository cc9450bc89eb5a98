#pragma once
#include "platform/core/Reflection.h"
#include "platform/physics/Collider.h"

/// A box of `size` (full edge lengths, local units) around `center`, scaled with the object.
class BoxCollider : public Collider {
  BY_COMPONENT("BoxCollider")

 public:
  Watched<Vector3> size{&transform, {1, 1, 1}};  ///< [units], each > 0

  BoxCollider() { ShapeFieldsAreWatched(); }

  ShapeDesc BuildShape(Vector3 lossyScale) const override;
  ShapeKey Key() const override;
  bool KeyEquals(const ShapeKey& key) const override;

  static void Describe(TypeBuilder<BoxCollider>& t) {
    t.Field("isTrigger", &BoxCollider::isTrigger)
        .Field("center", &BoxCollider::center)
        .Field("size", &BoxCollider::size);
  }
};
