/*
 * Turns a sphere's fields into a physics shape under the object's scale, and into an unscaled key
 * that KeyEquals can check without building a second one.
 */
#include "platform/physics/SphereCollider.h"

#include <algorithm>
#include <cmath>

ShapeDesc SphereCollider::BuildShape(Vector3 lossyScale) const {
  ShapeDesc s;
  s.type = ShapeType::Sphere;
  // Absolute values keep a mirrored axis from shrinking the result: radius 0.5 at scale (1, -3, 2)
  // gives 1.5.
  s.radius = radius * std::max({std::fabs(lossyScale.x), std::fabs(lossyScale.y), std::fabs(lossyScale.z)});
  s.center = Vector3::Scale(center, lossyScale);
  return s;
}

ShapeKey SphereCollider::Key() const {
  ShapeKey k;
  k.type = ShapeType::Sphere;
  k.radius = radius;
  k.center = center;
  return k;
}

bool SphereCollider::KeyEquals(const ShapeKey& key) const {
  return key.type == ShapeType::Sphere && key.radius == radius && key.center == center &&
         key.RestIsDefault(false, true, true);
}
