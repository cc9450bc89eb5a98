#include "platform/physics/ContactQuery.h"

#include "platform/physics/BroadphaseWalk.h"
#include "platform/physics/CapsuleBoxCollision.h"

namespace {

/// The contact breaking threshold Bullet's dispatcher gives a new manifold of the two objects.
btScalar BreakingThreshold(const btCollisionWorld& world, const btCollisionObject& a,
                           const btCollisionObject& b) {
  const auto* dispatcher = static_cast<const btCollisionDispatcher*>(world.getDispatcher());
  if (!(dispatcher->getDispatcherFlags() & btCollisionDispatcher::CD_USE_RELATIVE_CONTACT_BREAKING_THRESHOLD))
    return gContactBreakingThreshold;
  return btMin(a.getCollisionShape()->getContactBreakingThreshold(gContactBreakingThreshold),
               b.getCollisionShape()->getContactBreakingThreshold(gContactBreakingThreshold));
}

struct Walk {
  Walk(btCollisionWorld& w, btCollisionObject& o, btCollisionWorld::ContactResultCallback& c)
      : world(w), object(o), callback(c) {}
  btCollisionWorld& world;
  btCollisionObject& object;
  btCollisionWorld::ContactResultCallback& callback;

  /// One leaf of the broadphase, as Bullet's contact test takes it.
  void Visit(const btBroadphaseProxy* proxy) {
    auto* other = static_cast<btCollisionObject*>(proxy->m_clientObject);
    if (other == &object || !callback.needsCollision(other->getBroadphaseHandle())) return;
    const btCollisionShape* mine = object.getCollisionShape();
    const btCollisionShape* theirs = other->getCollisionShape();
    if (mine->getShapeType() == CAPSULE_SHAPE_PROXYTYPE && theirs->getShapeType() == BOX_SHAPE_PROXYTYPE)
      CapsuleWithBox(*other);
    else
      world.contactPairTest(&object, other, callback);  // what contactTest does for the pair
  }

  /// The one contact the registered capsule-box algorithm would report, as Bullet's contact test
  /// hands it on: the capsule first, the point on the box, the normal from the box.
  void CapsuleWithBox(const btCollisionObject& box) {
    CapsuleBoxCollision::Contact c;
    if (!CapsuleBoxCollision::Closest(
            *static_cast<const btCapsuleShape*>(object.getCollisionShape()), object.getWorldTransform(),
            *static_cast<const btBoxShape*>(box.getCollisionShape()), box.getWorldTransform(), c))
      return;
    // Thresholds are never negative, so an overlap is always within them.
    if (!(c.distance < 0) && !(c.distance < BreakingThreshold(world, object, box))) return;
    const btVector3 onCapsule = c.pointOnBox + c.normal * c.distance;
    btManifoldPoint point(object.getWorldTransform().invXform(onCapsule),
                          box.getWorldTransform().invXform(c.pointOnBox), c.normal, c.distance);
    point.m_positionWorldOnA = onCapsule;
    point.m_positionWorldOnB = c.pointOnBox;
    point.m_partId0 = point.m_partId1 = point.m_index0 = point.m_index1 = -1;
    const btCollisionObjectWrapper first(nullptr, object.getCollisionShape(), &object,
                                         object.getWorldTransform(), -1, -1);
    const btCollisionObjectWrapper second(nullptr, box.getCollisionShape(), &box, box.getWorldTransform(), -1,
                                          -1);
    callback.addSingleResult(point, &first, -1, -1, &second, -1, -1);
  }
};

}  // namespace

void ContactQuery::Run(btCollisionWorld& world, const btDbvtBroadphase& trees,
                       std::vector<const btDbvtNode*>& stack, btCollisionObject& object,
                       btCollisionWorld::ContactResultCallback& callback) {
  btVector3 aabbMin;
  btVector3 aabbMax;
  object.getCollisionShape()->getAabb(object.getWorldTransform(), aabbMin, aabbMax);
  Walk walk(world, object, callback);
  // The leaves btDbvtBroadphase::aabbTest visits, in its order.
  BroadphaseWalk::Leaves(
      trees, btDbvtVolume::FromMM(aabbMin, aabbMax), stack,
      [&walk](const btDbvtNode* leaf) { walk.Visit(static_cast<const btDbvtProxy*>(leaf->data)); });
}
