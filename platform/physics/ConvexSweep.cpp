#include "platform/physics/ConvexSweep.h"

#include "LinearMath/btTransformUtil.h"
#include "platform/physics/CapsuleBoxCollision.h"

namespace {

/// One sweep's walk over the broadphase: each candidate the callback wants is cast against.
struct SweepVisitor : btBroadphaseRayCallback {
  SweepVisitor(const btConvexShape& c, const btTransform& f, const btTransform& t,
               btCollisionWorld::ConvexResultCallback& cb, btScalar allowed)
      : cast(c), from(f), to(t), callback(cb), allowedPenetration(allowed) {
    const btVector3 motion = to.getOrigin() - from.getOrigin();
    const btVector3 dir = motion.fuzzyZero() ? btVector3(0, 0, 0) : motion.normalized();
    for (int i = 0; i < 3; ++i) {
      m_rayDirectionInverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[i];
      m_signs[i] = m_rayDirectionInverse[i] < 0;
    }
    m_lambda_max = dir.dot(motion);
  }

  bool process(const btBroadphaseProxy* proxy) override {
    // Nothing can come before a hit at the start.
    if (callback.m_closestHitFraction == 0) return false;
    auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
    if (!callback.needsCollision(object->getBroadphaseHandle())) return true;
    const btCollisionShape* shape = object->getCollisionShape();
    if (cast.getShapeType() == CAPSULE_SHAPE_PROXYTYPE && shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
      btScalar fraction = 0;
      btVector3 normal;
      btVector3 point;
      if (ConvexSweep::CapsuleAgainstBox(static_cast<const btCapsuleShape&>(cast), from, to,
                                         *static_cast<const btBoxShape*>(shape), object->getWorldTransform(),
                                         allowedPenetration, fraction, normal, point) &&
          normal.length2() > btScalar(0.0001) && fraction < callback.m_closestHitFraction) {
        btCollisionWorld::LocalConvexResult result(object, nullptr, normal.normalized(), point, fraction);
        callback.addSingleResult(result, true);
      }
      return true;
    }
    btCollisionWorld::objectQuerySingle(&cast, from, to, object, shape, object->getWorldTransform(), callback,
                                        allowedPenetration);
    return true;
  }

  const btConvexShape& cast;
  const btTransform& from;
  const btTransform& to;
  btCollisionWorld::ConvexResultCallback& callback;
  btScalar allowedPenetration;
};

}  // namespace

void ConvexSweep::Run(const btCollisionWorld& world, const btConvexShape& cast, const btTransform& from,
                      const btTransform& to, btCollisionWorld::ConvexResultCallback& callback,
                      btScalar allowedPenetration) {
  // The cast shape's box over its turn, as Bullet's sweep takes it; the walk adds the motion.
  btVector3 linear;
  btVector3 angular;
  btTransformUtil::calculateVelocity(from, to, 1, linear, angular);
  btTransform turn;
  turn.setIdentity();
  turn.setRotation(from.getRotation());
  btVector3 aabbMin;
  btVector3 aabbMax;
  cast.calculateTemporalAabb(turn, btVector3(0, 0, 0), angular, 1, aabbMin, aabbMax);
  SweepVisitor visitor(cast, from, to, callback, allowedPenetration);
  // A query, const as Bullet's own sweep: the walk reads the broadphase and changes nothing.
  const_cast<btCollisionWorld&>(world).getBroadphase()->rayTest(from.getOrigin(), to.getOrigin(), visitor,
                                                                aabbMin, aabbMax);
}

bool ConvexSweep::CapsuleAgainstBox(const btCapsuleShape& capsule, const btTransform& from,
                                    const btTransform& to, const btBoxShape& box, const btTransform& boxPose,
                                    btScalar allowedPenetration, btScalar& fraction, btVector3& normal,
                                    btVector3& point) {
  constexpr btScalar kClose = 0.001f;  // Bullet's stopping distance
  constexpr int kMaxIterations = 64;
  btVector3 linear;
  btVector3 angular;
  btTransformUtil::calculateVelocity(from, to, 1, linear, angular);
  const btScalar turning = angular.length() * capsule.getAngularMotionDisc();
  const btVector3 approach = -linear;  // the box's velocity relative to the capsule
  if (approach.length() + turning == 0) return false;

  CapsuleBoxCollision::Contact c;
  if (!CapsuleBoxCollision::Closest(capsule, from, box, boxPose, c)) return false;
  btScalar distance = c.distance + allowedPenetration;
  if (approach.dot(c.normal) + turning <= SIMD_EPSILON) return false;
  btScalar lambda = 0;
  btScalar lastLambda = 0;
  int iterations = 0;
  while (distance > kClose) {
    const btScalar speed = approach.dot(c.normal) + turning;
    // Moving away from (or along) the nearest surface: no impact.
    if (speed <= SIMD_EPSILON) return false;
    lambda += distance / speed;
    if (lambda > 1 || lambda < 0 || lambda <= lastLambda) return false;
    lastLambda = lambda;
    btTransform at;
    btTransformUtil::integrateTransform(from, linear, angular, lambda, at);
    if (!CapsuleBoxCollision::Closest(capsule, at, box, boxPose, c)) return false;
    distance = c.distance + allowedPenetration;
    if (++iterations > kMaxIterations) return false;
  }
  fraction = lambda;
  normal = c.normal;
  point = c.pointOnBox;
  return true;
}
