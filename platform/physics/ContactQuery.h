#pragma once
// Internal to platform/physics: contact tests of one object against the world, capsule-box pairs
// answered in closed form.
#include <btBulletCollisionCommon.h>

#include <vector>

struct btDbvtNode;
struct btDbvtBroadphase;

/// What btCollisionWorld::contactTest does (the same broadphase walk, the same callbacks with the
/// same contact points in the same order), except that a capsule against a box is answered by
/// CapsuleBoxCollision::Closest directly, without making an algorithm and a manifold for it; every
/// other pair goes through Bullet. The world's dispatcher must answer capsule-box pairs with
/// CapsuleBoxCollision, as the physics world's does.
class ContactQuery {
 public:
  /// The broadphase walk is done here over the world's trees (`trees`, its broadphase): Bullet's
  /// walk, leaf for leaf in its order, without its calls through two interfaces per leaf. `stack`
  /// is the walk's scratch, kept by the caller so that a query allocates nothing once warm.
  static void Run(btCollisionWorld& world, const btDbvtBroadphase& trees,
                  std::vector<const btDbvtNode*>& stack, btCollisionObject& object,
                  btCollisionWorld::ContactResultCallback& callback);
};
