#pragma once
// Internal to platform/physics: convex sweeps through the world with capsule-box pairs in closed form.
#include <btBulletCollisionCommon.h>

#include <vector>

struct btDbvtNode;
struct btDbvtBroadphase;

/// What btCollisionWorld::convexSweepTest does (the same broadphase walk, the same callbacks in the
/// same order), except that a capsule cast against a box finds its time of impact with the
/// closed-form capsule-box distance instead of GJK; every other pair goes through Bullet.
class ConvexSweep {
 public:
  /// A cast shape with the box a sweep of it takes when it does not turn (a character's upright
  /// capsule), worked out once. The shape must outlive it and stay as it is.
  struct Unturned {
    Unturned(const btConvexShape& shape);  // NOLINT: a plain shape converts, its box worked out anew
    const btConvexShape& shape;
    btVector3 boxMin;  ///< about the shape's origin
    btVector3 boxMax;
  };

  static void Run(const btCollisionWorld& world, const btConvexShape& cast, const btTransform& from,
                  const btTransform& to, btCollisionWorld::ConvexResultCallback& callback,
                  btScalar allowedPenetration = 0);

  /// The leaves of the world's broadphase (`trees`) a sweep of `cast` (unturned) could reach while
  /// it starts and ends within `reach` of `centre`, in the order Bullet's walk reaches them; they
  /// hold until the world's objects move. `stack` is the walk's scratch, kept by the caller so that
  /// a move allocates nothing once warm.
  static void Gather(const btDbvtBroadphase& trees, const Unturned& cast, const btVector3& centre,
                     btScalar reach, std::vector<const btDbvtNode*>& leaves,
                     std::vector<const btDbvtNode*>& stack);

  /// Run, with the walk replaced by Bullet's own leaf test over `leaves` from Gather: the same
  /// candidates in the same order, so the same callbacks, for any unturned sweep within its reach.
  static void RunOver(const std::vector<const btDbvtNode*>& leaves, const Unturned& cast,
                      const btTransform& from, const btTransform& to,
                      btCollisionWorld::ConvexResultCallback& callback, btScalar allowedPenetration = 0);

  /// Conservative advancement of a capsule moving from `from` to `to` towards a box at rest, with
  /// the steps and tolerances of Bullet's continuous convex collision. On a hit: the fraction of
  /// the motion, the normal from the box towards the capsule and the point on the box.
  static bool CapsuleAgainstBox(const btCapsuleShape& capsule, const btTransform& from, const btTransform& to,
                                const btBoxShape& box, const btTransform& boxPose,
                                btScalar allowedPenetration, btScalar& fraction, btVector3& normal,
                                btVector3& point);
};
