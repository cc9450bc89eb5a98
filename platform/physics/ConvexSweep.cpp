#include "platform/physics/ConvexSweep.h"

#include <cstring>

#include "LinearMath/btAabbUtil2.h"
#include "LinearMath/btTransformUtil.h"
#include "platform/physics/BroadphaseWalk.h"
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

/// Whether the pose's basis is the identity, bit for bit. Bullet's rotation arithmetic on such
/// bases is exact: no turn between two of them, and its rotation and matrix are the identity again.
bool IsUnturned(const btTransform& t) {
  static const btMatrix3x3 identity = btMatrix3x3::getIdentity();
  for (int r = 0; r < 3; ++r)
    if (std::memcmp(t.getBasis()[r].m_floats, identity[r].m_floats, 3 * sizeof(btScalar)) != 0) return false;
  return true;
}

/// The cast shape's box over its turn, as Bullet's sweep takes it; the walk adds the motion.
void CastBox(const btConvexShape& cast, const btTransform& from, const btTransform& to, btVector3& aabbMin,
             btVector3& aabbMax) {
  btVector3 linear;
  btVector3 angular;
  btTransformUtil::calculateVelocity(from, to, 1, linear, angular);
  btTransform turn;
  turn.setIdentity();
  turn.setRotation(from.getRotation());
  cast.calculateTemporalAabb(turn, btVector3(0, 0, 0), angular, 1, aabbMin, aabbMax);
}

/// CastBox, taken from `cast` when neither end turns.
void CastBox(const ConvexSweep::Unturned& cast, const btTransform& from, const btTransform& to,
             btVector3& aabbMin, btVector3& aabbMax) {
  if (IsUnturned(from) && IsUnturned(to)) {
    aabbMin = cast.boxMin;
    aabbMax = cast.boxMax;
  } else {
    CastBox(cast.shape, from, to, aabbMin, aabbMax);
  }
}

}  // namespace

ConvexSweep::Unturned::Unturned(const btConvexShape& s) : shape(s) {
  const btTransform still = btTransform::getIdentity();
  CastBox(shape, still, still, boxMin, boxMax);
}

void ConvexSweep::Run(const btCollisionWorld& world, const btConvexShape& cast, const btTransform& from,
                      const btTransform& to, btCollisionWorld::ConvexResultCallback& callback,
                      btScalar allowedPenetration) {
  btVector3 aabbMin;
  btVector3 aabbMax;
  CastBox(cast, from, to, aabbMin, aabbMax);
  SweepVisitor visitor(cast, from, to, callback, allowedPenetration);
  // A query, const as Bullet's own sweep: the walk reads the broadphase and changes nothing.
  const_cast<btCollisionWorld&>(world).getBroadphase()->rayTest(from.getOrigin(), to.getOrigin(), visitor,
                                                                aabbMin, aabbMax);
}

void ConvexSweep::Gather(const btDbvtBroadphase& trees, const Unturned& cast, const btVector3& centre,
                         btScalar reach, std::vector<const btDbvtNode*>& leaves,
                         std::vector<const btDbvtNode*>& stack) {
  leaves.clear();
  const btVector3& aabbMin = cast.boxMin;
  const btVector3& aabbMax = cast.boxMax;
  // Every leaf whose slab test passes for such a sweep overlaps this box; room for rounding.
  const btVector3 scale = centre.absolute() + aabbMin.absolute() + aabbMax.absolute();
  const btScalar room = btScalar(1e-3) + reach * btScalar(1e-3) + scale[scale.maxAxis()] * btScalar(1e-5);
  const btVector3 spread(reach + room, reach + room, reach + room);
  const btDbvtVolume bounds = btDbvtVolume::FromMM(centre + aabbMin - spread, centre + aabbMax + spread);
  // Bullet's ray walk takes the nodes in the same order: a leaf comes before another here exactly
  // when it does there.
  BroadphaseWalk::Leaves(trees, bounds, stack, [&leaves](const btDbvtNode* leaf) { leaves.push_back(leaf); });
}

void ConvexSweep::RunOver(const std::vector<const btDbvtNode*>& leaves, const Unturned& cast,
                          const btTransform& from, const btTransform& to,
                          btCollisionWorld::ConvexResultCallback& callback, btScalar allowedPenetration) {
  btVector3 aabbMin;
  btVector3 aabbMax;
  CastBox(cast, from, to, aabbMin, aabbMax);
  SweepVisitor visitor(cast.shape, from, to, callback, allowedPenetration);
  // A leaf's own test passing means its parents' pass too (each holds its children), so Bullet's
  // walk would reach it: the candidates that pass are exactly the leaves that walk processes.
  for (const btDbvtNode* leaf : leaves) {
    const btVector3 bounds[2] = {leaf->volume.Mins() - aabbMax, leaf->volume.Maxs() - aabbMin};
    btScalar tmin = 1;
    if (!btRayAabb2(from.getOrigin(), visitor.m_rayDirectionInverse, visitor.m_signs, bounds, tmin, 0,
                    visitor.m_lambda_max))
      continue;
    // After a hit at the start the walk's later leaves are all turned away unasked.
    if (!visitor.process(static_cast<const btBroadphaseProxy*>(leaf->data))) break;
  }
}

bool ConvexSweep::CapsuleAgainstBox(const btCapsuleShape& capsule, const btTransform& from,
                                    const btTransform& to, const btBoxShape& box, const btTransform& boxPose,
                                    btScalar allowedPenetration, btScalar& fraction, btVector3& normal,
                                    btVector3& point) {
  constexpr btScalar kClose = 0.001f;  // Bullet's stopping distance
  constexpr int kMaxIterations = 64;
  // Unturned ends (a character's sweeps): Bullet's turn between them is exactly none.
  const bool unturned = IsUnturned(from) && IsUnturned(to);
  btVector3 linear;
  btVector3 angular(0, 0, 0);
  if (unturned)
    linear = (to.getOrigin() - from.getOrigin()) / btScalar(1);  // calculateVelocity's, bit for bit
  else
    btTransformUtil::calculateVelocity(from, to, 1, linear, angular);
  const btScalar turning = unturned ? 0 : angular.length() * capsule.getAngularMotionDisc();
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
    if (unturned)
      at = btTransform(btMatrix3x3::getIdentity(),
                       from.getOrigin() + linear * lambda);  // integrateTransform's
    else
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
