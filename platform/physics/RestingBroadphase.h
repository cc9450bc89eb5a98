#pragma once
// Internal to platform/physics.
#include <btBulletCollisionCommon.h>

/// Bullet's two-tree broadphase, tuned for a world where most bodies rest:
///  - static and kinematic bodies go straight into the tree of resting proxies (Bullet would put
///    them in the moving tree and move each one over a step later, rebuilding as it goes);
///  - proxies get the contact-threshold margin the world adds later, and an update with an
///    unchanged box does nothing, so waking a body that did not move costs no tree work;
///  - the pairs of moved proxies are found once per step, tree against tree, instead of with a
///    search of both trees at every move (carried bricks move every step).
struct RestingBroadphase : btDbvtBroadphase {
  RestingBroadphase() { m_deferedcollide = true; }
  btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType,
                                 void* userPtr, int collisionFilterGroup, int collisionFilterMask,
                                 btDispatcher* dispatcher) override;
  void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
               btDispatcher* dispatcher) override;
  /// Back to the state of a new broadphase, once it holds no proxies (else nothing changes).
  void Restart(btDispatcher* dispatcher) {
    resetPool(dispatcher);
    m_deferedcollide = true;
  }
  /// Rebuilds the tree of resting proxies balanced (after many were added at once).
  void RebalanceResting() { m_sets[FIXED_SET].optimizeTopDown(8); }  // Bullet's default 128 is cubic in it
};
