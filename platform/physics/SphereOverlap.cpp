/*
 * Finds what a probe sphere touches by walking the broadphase with the probe's bounding box and
 * settling each candidate in turn. The visitor filters a candidate before any narrow test. Boxes
 * are then tried with a closed-form distance, and a verdict of zero, like every other shape, falls
 * through to Bullet's contact test.
 */
#include "platform/physics/SphereOverlap.h"

#include <cmath>

namespace {

// Bullet's GJK answers to within far less than these; nearer the boundary Bullet decides.
constexpr double kTolerance = 1e-3;      // on the distance between the rounded shapes [units]
constexpr double kCoreClearance = 1e-2;  // centre outside the box's core: GJK, not penetration depth

struct PairHit : btCollisionWorld::ContactResultCallback {
  bool hit = false;
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                           const btCollisionObjectWrapper*, int, int) override {
    // A contact point can carry a positive distance, which is a gap and not a touch.
    if (cp.getDistance() <= 0) hit = true;
    return 0;
  }
};

struct Walk : btBroadphaseAabbCallback {
  Walk(btCollisionWorld& w, btCollisionObject& p, SphereOverlap::Visitor& v)
      : world(w), probe(p), visitor(v) {}
  btCollisionWorld& world;
  btCollisionObject& probe;
  SphereOverlap::Visitor& visitor;
  bool done = false;

  bool process(const btBroadphaseProxy* proxy) override {
    auto* other = static_cast<btCollisionObject*>(proxy->m_clientObject);
    // The walk keeps calling after the visitor has stopped, since process returns true throughout;
    // done turns those calls into no-ops.
    if (done || other == &probe || !visitor.Wants(*other)) return true;
    int certain = 0;
    if (other->getCollisionShape()->getShapeType() == BOX_SHAPE_PROXYTYPE) {
      const auto* sphere = static_cast<const btSphereShape*>(probe.getCollisionShape());
      certain = SphereOverlap::Certain(probe.getWorldTransform().getOrigin(), sphere->getRadius(),
                                       *static_cast<const btBoxShape*>(other->getCollisionShape()),
                                       other->getWorldTransform());
    }
    if (certain == 0) {
      PairHit pair;
      world.contactPairTest(&probe, other, pair);
      certain = pair.hit ? 1 : -1;
    }
    if (certain > 0) done = !visitor.Found(*other);
    return true;
  }
};

}  // namespace

int SphereOverlap::Certain(const btVector3& centre, btScalar radius, const btBoxShape& box,
                           const btTransform& boxPose) {
  const btVector3 local = boxPose.invXform(centre);
  const btVector3 core = box.getHalfExtentsWithoutMargin();
  double outside2 = 0;
  for (int i = 0; i < 3; ++i) {
    // Only axes on which the centre lies beyond the core add distance. With core (1, 1, 1) and
    // local (1.3, 1.4, 0) the excesses 0.3 and 0.4 give outside = 0.5. At margin 0.04, a radius of
    // 0.4 leaves a gap of 0.06 and returns -1, while 0.5 gives -0.04 and returns 1.
    const double beyond = std::fabs(double(local[i])) - double(core[i]);
    if (beyond > 0) outside2 += beyond * beyond;
  }
  const double outside = std::sqrt(outside2);
  // An infinite distance would otherwise pass as certainly apart.
  if (!std::isfinite(outside)) return 0;
  const double gap = outside - (double(radius) + double(box.getMargin()));
  if (gap > kTolerance) return -1;
  if (gap < -kTolerance && outside > kCoreClearance) return 1;
  return 0;
}

void SphereOverlap::Find(btCollisionWorld& world, btCollisionObject& probe, Visitor& visitor) {
  btVector3 aabbMin;
  btVector3 aabbMax;
  probe.getCollisionShape()->getAabb(probe.getWorldTransform(), aabbMin, aabbMax);
  Walk walk(world, probe, visitor);
  world.getBroadphase()->aabbTest(aabbMin, aabbMax, walk);
}
