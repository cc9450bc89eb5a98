/*
 * Enters static and kinematic bodies straight into Bullet's resting tree and leaves other objects
 * to Bullet's own path. Both routes start from a box widened by the contact threshold, so a later
 * update of a still body compares equal in setAabb and stops there. A resting proxy searches both
 * trees at creation, because Bullet's deferred pass starts from the moving tree and would not pair
 * two resting proxies.
 */
#include "platform/physics/RestingBroadphase.h"

#include <new>

namespace {

/// Adds a pair for every leaf overlapping the new proxy (what Bullet does for a new proxy).
struct PairCollector : btDbvt::ICollide {
  btDbvtBroadphase* broadphase = nullptr;
  btDbvtProxy* proxy = nullptr;
  void Process(const btDbvtNode* leaf) override {
    auto* other = static_cast<btDbvtProxy*>(leaf->data);
    // The new proxy's own leaf is already in the resting tree when that is searched.
    if (other == proxy) return;
    broadphase->m_paircache->addOverlappingPair(proxy, other);
    ++broadphase->m_newpairs;
  }
};

}  // namespace

btBroadphaseProxy* RestingBroadphase::createProxy(const btVector3& aabbMin, const btVector3& aabbMax,
                                                  int shapeType, void* userPtr, int group, int mask,
                                                  btDispatcher* dispatcher) {
  // The world widens every later box by the contact threshold: start with the same box.
  const btVector3 margin(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
  const btVector3 lo = aabbMin - margin;
  const btVector3 hi = aabbMax + margin;
  const auto* object = static_cast<const btCollisionObject*>(userPtr);
  if (!object || !object->isStaticOrKinematicObject())
    return btDbvtBroadphase::createProxy(lo, hi, shapeType, userPtr, group, mask, dispatcher);

  auto* proxy = new (btAlignedAlloc(sizeof(btDbvtProxy), 16)) btDbvtProxy(lo, hi, userPtr, group, mask);
  const btDbvtVolume box = btDbvtVolume::FromMM(lo, hi);
  // Bullet reads this stage to pick the tree and list when the proxy later moves or is destroyed.
  proxy->stage = STAGECOUNT;
  // Needed before the searches: the pair cache orders and hashes a pair by these ids.
  proxy->m_uniqueId = ++m_gid;
  proxy->leaf = m_sets[FIXED_SET].insert(box, proxy);
  proxy->links[0] = nullptr;  // front of the resting list
  proxy->links[1] = m_stageRoots[STAGECOUNT];
  if (m_stageRoots[STAGECOUNT]) m_stageRoots[STAGECOUNT]->links[0] = proxy;
  m_stageRoots[STAGECOUNT] = proxy;
  PairCollector collector;
  collector.broadphase = this;
  collector.proxy = proxy;
  m_sets[DYNAMIC_SET].collideTV(m_sets[DYNAMIC_SET].m_root, box, collector);
  m_sets[FIXED_SET].collideTV(m_sets[FIXED_SET].m_root, box, collector);
  return proxy;
}

void RestingBroadphase::setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                                btDispatcher* dispatcher) {
  // Without this, Bullet would shift a resting proxy to the moving tree even for an unchanged box.
  if (proxy->m_aabbMin == aabbMin && proxy->m_aabbMax == aabbMax) return;
  btDbvtBroadphase::setAabb(proxy, aabbMin, aabbMax, dispatcher);
}
