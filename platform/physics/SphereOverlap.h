#pragma once
// Internal to platform/physics: which objects a sphere overlaps, boxes decided without GJK where the
// answer is certain.
#include <btBulletCollisionCommon.h>

/// The objects Bullet's contact test of a sphere would report at a distance of zero or less, found
/// by the same broadphase walk in the same order. A box well inside or well outside the sphere's
/// reach is decided from the exact distance to its rounded shape; a box near the boundary, and every
/// other shape, goes through Bullet's own pair test.
class SphereOverlap {
 public:
  struct Visitor {
    virtual ~Visitor() = default;
    /// Whether `object` is to be tested at all.
    virtual bool Wants(const btCollisionObject& object) const = 0;
    /// `object` overlaps the sphere; false ends the walk's tests.
    virtual bool Found(const btCollisionObject& object) = 0;
  };

  /// `probe` carries a btSphereShape and is not one of the world's objects.
  static void Find(btCollisionWorld& world, btCollisionObject& probe, Visitor& visitor);

  /// +1 when the sphere certainly overlaps the box, -1 when it certainly does not, 0 when it is too
  /// close to call without Bullet's arithmetic.
  static int Certain(const btVector3& centre, btScalar radius, const btBoxShape& box,
                     const btTransform& boxPose);
};
