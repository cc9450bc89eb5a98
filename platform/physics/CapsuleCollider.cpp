/*
 * Turns the capsule's fields into a scaled shape description, and into an unscaled key to compare
 * them with.
 */
#include "platform/physics/CapsuleCollider.h"

#include <algorithm>
#include <cmath>

ShapeDesc CapsuleCollider::BuildShape(Vector3 lossyScale) const {
  const float axes[3] = {std::fabs(lossyScale.x), std::fabs(lossyScale.y), std::fabs(lossyScale.z)};
  ShapeDesc s;
  s.type = ShapeType::Capsule;
  s.axis = direction;  // an axis outside 0..2 is rejected when the body is made
  // Keeps the indexing below in range; s.axis stays raw.
  const int a = std::clamp(direction.Get(), 0, 2);
  // Scale (2, 1, 3) along y gives 3: radius 0.5 becomes 1.5.
  const float across = std::max(axes[(a + 1) % 3], axes[(a + 2) % 3]);
  s.radius = radius * across;
  s.height = height * axes[a];
  // Signed scale here, so a negative one mirrors the offset.
  s.center = Vector3::Scale(center, lossyScale);
  return s;
}

ShapeKey CapsuleCollider::Key() const {
  ShapeKey k;
  k.type = ShapeType::Capsule;
  k.radius = radius;
  k.height = height;
  k.axis = direction;
  k.center = center;
  return k;
}

// Must compare each field that Key fills.
bool CapsuleCollider::KeyEquals(const ShapeKey& key) const {
  return key.type == ShapeType::Capsule && key.radius == radius && key.height == height &&
         key.axis == direction && key.center == center && key.RestIsDefault(false, false, true);
}
