// Sphere overlaps with boxes decided in closed form against Bullet's own contact test on the same
// world: seeded spheres among rotated boxes with the margins the world gives them, many placed just
// inside or outside a box's surface, with a sphere, a cylinder and a capsule that Bullet answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "BulletWorld.h"
#include "platform/physics/SphereOverlap.h"

namespace {

bool Wanted(const btCollisionObject& o) {
  return o.getUserIndex() % 5 != 2;
}

/// Bullet's answer: objects with a contact point at distance zero or less, first report order.
struct BulletOverlaps : btCollisionWorld::ContactResultCallback {
  const btCollisionObject* probe = nullptr;
  std::vector<const btCollisionObject*> found;
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return Wanted(*static_cast<const btCollisionObject*>(proxy->m_clientObject));
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                           const btCollisionObjectWrapper* w1, int, int) override {
    const btCollisionObject* other =
        w0->getCollisionObject() == probe ? w1->getCollisionObject() : w0->getCollisionObject();
    if (cp.getDistance() <= 0 && std::find(found.begin(), found.end(), other) == found.end())
      found.push_back(other);
    return 0;
  }
};

struct Collect : SphereOverlap::Visitor {
  bool firstOnly = false;
  std::vector<const btCollisionObject*> found;
  bool Wants(const btCollisionObject& o) const override { return Wanted(o); }
  bool Found(const btCollisionObject& o) override {
    found.push_back(&o);
    return !firstOnly;
  }
};

TEST(SphereOverlap, OverlapsMatchBulletsContactTestInOrder) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> u(0, 1);
  auto range = [&](float a, float b) { return a + (b - a) * u(rng); };
  BulletWorld w;
  std::vector<const btBoxShape*> boxes;
  for (int i = 0; i < 50; ++i) {
    const btVector3 half(range(0.05f, 1.5f), range(0.05f, 1), range(0.05f, 1.5f));
    auto box = std::make_unique<btBoxShape>(half);
    box->setMargin(std::min(0.04f, 0.25f * half[half.minAxis()]));
    boxes.push_back(box.get());
    const btQuaternion turn(btVector3(range(-1, 1), range(-1, 1), range(-1, 1)).normalized(),
                            i % 3 ? range(0, SIMD_PI) : 0);
    w.Add(std::move(box), btTransform(turn, btVector3(range(-5, 5), range(-1, 2), range(-5, 5))));
  }
  w.AddOtherShapes();
  w.world.updateAabbs();

  size_t overlaps = 0;
  for (int i = 0; i < 3000; ++i) {
    const float radius = range(0.02f, 1.0f);
    btVector3 centre(range(-6, 6), range(-1.5f, 2.5f), range(-6, 6));
    if (i % 2) {
      // Just off a box's face, edge or corner, at about the sphere's reach.
      const auto k = static_cast<size_t>(rng() % boxes.size());
      const btTransform& pose = w.objects[k]->getWorldTransform();
      const btVector3 half = boxes[k]->getHalfExtentsWithMargin();
      btVector3 local(range(-1, 1) * half.x(), range(-1, 1) * half.y(), range(-1, 1) * half.z());
      const int axis = static_cast<int>(rng() % 3);
      local[axis] = (rng() % 2 ? 1 : -1) * (half[axis] + radius + range(-0.01f, 0.01f));
      centre = pose * local;
    }
    btSphereShape sphere(radius);
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), centre));
    BulletOverlaps bullet;
    bullet.probe = &probe;
    w.world.contactTest(&probe, bullet);
    Collect ours;
    SphereOverlap::Find(w.world, probe, ours);
    ASSERT_EQ(ours.found, bullet.found) << "probe " << i;
    Collect first;
    first.firstOnly = true;
    SphereOverlap::Find(w.world, probe, first);
    ASSERT_EQ(first.found.size(), std::min<size_t>(1, bullet.found.size())) << "probe " << i;
    if (!first.found.empty()) {
      EXPECT_EQ(first.found[0], bullet.found[0]);
    }
    overlaps += bullet.found.size();
  }
  EXPECT_GT(overlaps, 1000u);  // the comparison is about spheres that do overlap things
}

}  // namespace
