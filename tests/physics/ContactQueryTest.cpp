// Contact tests with capsule-box pairs in closed form against Bullet's own contact test on the same
// world: seeded probes among rotated boxes, with a sphere, a cylinder and a capsule so the other
// pairs go through Bullet, and a filter that turns some objects away.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "BulletWorld.h"
#include "platform/physics/CapsuleBoxCollision.h"
#include "platform/physics/ContactQuery.h"

namespace {

/// Everything a contact callback can read of each reported point, in order.
struct Seen {
  const btCollisionObject* first;
  const btCollisionObject* second;
  btScalar distance;
  btVector3 normal, onA, onB;
  bool operator==(const Seen& o) const {
    return first == o.first && second == o.second && distance == o.distance && normal == o.normal &&
           onA == o.onA && onB == o.onB;
  }
};

struct Recorder : btCollisionWorld::ContactResultCallback {
  std::vector<Seen> seen;
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return static_cast<const btCollisionObject*>(proxy->m_clientObject)->getUserIndex() % 7 != 3;
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                           const btCollisionObjectWrapper* w1, int, int) override {
    seen.push_back({w0->getCollisionObject(), w1->getCollisionObject(), cp.getDistance(), cp.m_normalWorldOnB,
                    cp.getPositionWorldOnA(), cp.getPositionWorldOnB()});
    return 0;
  }
};

TEST(ContactQuery, ContactsMatchBulletsContactTestInOrder) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(0, 1);
  auto range = [&](float a, float b) { return a + (b - a) * u(rng); };
  BulletWorld w(true);
  for (int i = 0; i < 60; ++i) {
    const btVector3 half(range(0.1f, 1.5f), range(0.05f, 1), range(0.1f, 1.5f));
    const btQuaternion turn(btVector3(range(-1, 1), range(-1, 1), range(-1, 1)).normalized(),
                            i % 3 ? range(0, SIMD_PI) : 0);
    w.Add(std::make_unique<btBoxShape>(half),
          btTransform(turn, btVector3(range(-5, 5), range(-1, 2), range(-5, 5))));
  }
  w.AddOtherShapes();
  w.world.updateAabbs();
  // Some objects moved after a pass, so both of the broadphase's trees hold objects and have
  // been edited: the walk must keep Bullet's order across and within them.
  // Objects left alone pass to the resting tree after a few passes; every fourth one moves.
  w.world.setForceUpdateAllAabbs(false);
  for (size_t i = 0; i < w.objects.size(); ++i)
    if (i % 4) w.objects[i]->setActivationState(ISLAND_SLEEPING);
  for (int pass = 0; pass < 3; ++pass) w.world.performDiscreteCollisionDetection();
  for (size_t i = 0; i < w.objects.size(); i += 4)
    w.objects[i]->getWorldTransform().getOrigin() += btVector3(range(-1, 1), 0, range(-1, 1));
  w.world.performDiscreteCollisionDetection();
  ASSERT_NE(w.broadphase.m_sets[0].m_root, nullptr);
  ASSERT_NE(w.broadphase.m_sets[1].m_root, nullptr);

  std::vector<const btDbvtNode*> stack;
  size_t contacts = 0;
  for (int i = 0; i < 2000; ++i) {
    // Mostly the character's upright capsule; now and then a sphere, which Bullet answers alone.
    std::unique_ptr<btConvexShape> shape;
    if (i % 10 == 9)
      shape = std::make_unique<btSphereShape>(range(0.2f, 0.8f));
    else
      shape = std::make_unique<btCapsuleShape>(range(0.2f, 0.6f), range(0.3f, 1.5f));
    btCollisionObject probe;
    probe.setCollisionShape(shape.get());
    probe.setWorldTransform(
        btTransform(btQuaternion::getIdentity(), btVector3(range(-6, 6), range(-1.5f, 2.5f), range(-6, 6))));
    Recorder bullet;
    w.world.contactTest(&probe, bullet);
    Recorder ours;
    ContactQuery::Run(w.world, w.broadphase, stack, probe, ours);
    ASSERT_EQ(ours.seen.size(), bullet.seen.size()) << "probe " << i;
    for (size_t k = 0; k < ours.seen.size(); ++k)
      ASSERT_TRUE(ours.seen[k] == bullet.seen[k]) << "probe " << i;
    contacts += bullet.seen.size();
  }
  EXPECT_GT(contacts, 1000u);  // the probes touch things, so the comparison means something
}

}  // namespace
