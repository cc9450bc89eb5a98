#pragma once
// Internal to platform/physics: Bullet's narrowphase for a capsule against a box, in closed form.
#include <btBulletCollisionCommon.h>

#include "BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h"

/// Capsule against box without GJK: the capsule is a segment rounded by its radius, the box its
/// core (half extents without margin) rounded by its margin, as Bullet's GJK sees them, so the
/// contacts are GJK's up to rounding. Separated or touching through the margins: the exact
/// segment-to-core-box distance. Cores overlapping: separating axes over the faces of segment
/// plus box. One contact per call, kept in a persistent manifold as Bullet's convex pairs do.
class CapsuleBoxCollision : public btActivatingCollisionAlgorithm {
 public:
  /// One closest-point answer. `normal` points from the box towards the capsule; `pointOnBox`
  /// lies on the rounded box; `distance` is negative when they overlap.
  struct Contact {
    btScalar distance = 0;
    btVector3 normal{0, 0, 0};
    btVector3 pointOnBox{0, 0, 0};
  };

  /// Closest points of the two shapes; false when any input is not finite.
  static bool Closest(const btCapsuleShape& capsule, const btTransform& capsulePose, const btBoxShape& box,
                      const btTransform& boxPose, Contact& out);

  /// Handles both argument orders: which of the two is the capsule is read from the shapes.
  struct CreateFunc : btCollisionAlgorithmCreateFunc {
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                   const btCollisionObjectWrapper* body0,
                                                   const btCollisionObjectWrapper* body1) override;
  };

  CapsuleBoxCollision(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* body0,
                      const btCollisionObjectWrapper* body1);
  ~CapsuleBoxCollision() override;

  void processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                        const btDispatcherInfo& info, btManifoldResult* result) override;
  btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                 btManifoldResult*) override {
    return 1;
  }
  void getAllContactManifolds(btManifoldArray& manifolds) override {
    if (manifold && ownManifold) manifolds.push_back(manifold);
  }

 private:
  btPersistentManifold* manifold = nullptr;
  bool ownManifold = false;
};
