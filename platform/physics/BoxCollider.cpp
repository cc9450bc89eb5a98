/*
 * Turns the box's fields into a scaled shape description and an unscaled key for comparing shapes.
 */
#include "platform/physics/BoxCollider.h"

#include <cmath>

namespace {
Vector3 Abs(Vector3 v) {
  return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}
}  // namespace

ShapeDesc BoxCollider::BuildShape(Vector3 lossyScale) const {
  ShapeDesc s;
  s.type = ShapeType::Box;
  // Edge lengths stay positive under mirroring: scale -2 makes edge 3 into 6, while center 1
  // becomes -2.
  s.size = Vector3::Scale(size, Abs(lossyScale));
  s.center = Vector3::Scale(center, lossyScale);
  return s;
}

ShapeKey BoxCollider::Key() const {
  ShapeKey k;
  k.type = ShapeType::Box;
  k.size = size;
  k.center = center;
  return k;
}

bool BoxCollider::KeyEquals(const ShapeKey& key) const {
  return key.type == ShapeType::Box && key.size == size && key.center == center &&
         key.RestIsDefault(true, true, false);
}
