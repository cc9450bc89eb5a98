// Capsule sweeps with boxes in closed form against Bullet's own convex sweep on the same world:
// seeded sweeps through rotated boxes of every size, with a sphere and a cylinder in the way so the
// other pairs go through Bullet, starting apart, touching and overlapping.
#include <LinearMath/btTransformUtil.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <random>
#include <vector>

#include "BulletWorld.h"
#include "platform/physics/ConvexSweep.h"

namespace {

struct Closest : btCollisionWorld::ClosestConvexResultCallback {
  using ClosestConvexResultCallback::ClosestConvexResultCallback;
};

TEST(ConvexSweep, CapsuleSweepsMatchBulletsSweep) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(0, 1);
  auto range = [&](float a, float b) { return a + (b - a) * u(rng); };
  BulletWorld w;
  for (int i = 0; i < 40; ++i) {
    const btVector3 half(range(0.1f, 1.5f), range(0.05f, 1), range(0.1f, 1.5f));
    const btQuaternion turn(btVector3(range(-1, 1), range(-1, 1), range(-1, 1)).normalized(),
                            i % 3 ? range(0, SIMD_PI) : 0);
    w.Add(std::make_unique<btBoxShape>(half),
          btTransform(turn, btVector3(range(-6, 6), range(-1, 2), range(-6, 6))));
  }
  w.Add(std::make_unique<btSphereShape>(0.7f),
        btTransform(btQuaternion::getIdentity(), btVector3(0, 0.5f, 0)));
  w.Add(std::make_unique<btCylinderShape>(btVector3(0.5f, 1, 0.5f)),
        btTransform(btQuaternion::getIdentity(), btVector3(3, 0.5f, -3)));
  w.world.updateAabbs();

  int hits = 0;
  for (int i = 0; i < 3000; ++i) {
    // The character's cast: an upright capsule that only moves.
    btCapsuleShape capsule(range(0.2f, 0.5f), range(0.5f, 1.5f));
    const btVector3 start(range(-7, 7), range(-1, 2.5f), range(-7, 7));
    const btVector3 motion =
        btVector3(range(-1, 1), range(-1, 1) * (i % 4 ? 0.2f : 1), range(-1, 1)) * range(0.02f, 4);
    const btTransform from(btQuaternion::getIdentity(), start);
    const btTransform to(btQuaternion::getIdentity(), start + motion);
    Closest want(from.getOrigin(), to.getOrigin());
    Closest got(from.getOrigin(), to.getOrigin());
    w.world.convexSweepTest(&capsule, from, to, want);
    ConvexSweep::Run(w.world, capsule, from, to, got);
    SCOPED_TRACE(testing::Message() << "sweep " << i << " fraction " << want.m_closestHitFraction);
    // Both advance until the gap is under a millimetre; their steps may end either side of it.
    const btScalar slack = (btScalar(0.0015) + btScalar(1e-4)) / motion.length();
    if (want.hasHit() != got.hasHit()) {
      // Only a hit at the very end of the motion may fall either way.
      EXPECT_GT(want.hasHit() ? want.m_closestHitFraction : got.m_closestHitFraction, 1 - slack);
      continue;
    }
    if (!want.hasHit()) continue;
    ++hits;
    EXPECT_NEAR(got.m_closestHitFraction, want.m_closestHitFraction, slack);
    // Two surfaces hit at once, or a start inside: the surface and its normal are not unique.
    if (got.m_hitCollisionObject != want.m_hitCollisionObject || want.m_closestHitFraction == 0) continue;
    EXPECT_GT(got.m_hitNormalWorld.normalized().dot(want.m_hitNormalWorld.normalized()), std::cos(0.02f));
    // Along a face the point is not unique; its height over the surface is.
    EXPECT_LT(std::fabs((got.m_hitPointWorld - want.m_hitPointWorld).dot(want.m_hitNormalWorld.normalized())),
              0.002f + motion.length() * slack);
  }
  EXPECT_GT(hits, 800);
}

TEST(ConvexSweep, UnturnedSweepsTakeTheBoxAndTurnBulletsArithmeticGives) {
  // For ends that do not turn, the sweeps take their cast box from the shape and assume no turn:
  // both must be what Bullet's general arithmetic gives, bit for bit, wherever the ends are.
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> u(-20, 20);
  btCapsuleShape thin(0.05f, 0.2f);
  btCapsuleShape character(0.42f, 1.0f);
  btSphereShape ball(0.3f);
  btBoxShape crate(btVector3(0.4f, 0.2f, 0.7f));
  auto bits = [](const btVector3& v, const btVector3& w) {
    return std::memcmp(v.m_floats, w.m_floats, 3 * sizeof(btScalar)) == 0;
  };
  for (const btConvexShape* shape :
       std::initializer_list<const btConvexShape*>{&thin, &character, &ball, &crate}) {
    const ConvexSweep::Unturned cast(*shape);
    for (int i = 0; i < 50; ++i) {
      const btTransform from(btQuaternion::getIdentity(), btVector3(u(rng), u(rng), u(rng)));
      const btTransform to(btQuaternion::getIdentity(),
                           i % 5 ? btVector3(u(rng), u(rng), u(rng)) : from.getOrigin());
      // btCollisionWorld::convexSweepTest's box of the cast shape.
      btVector3 linear;
      btVector3 angular;
      btTransformUtil::calculateVelocity(from, to, 1, linear, angular);
      btTransform turn;
      turn.setIdentity();
      turn.setRotation(from.getRotation());
      btVector3 boxMin;
      btVector3 boxMax;
      shape->calculateTemporalAabb(turn, btVector3(0, 0, 0), angular, 1, boxMin, boxMax);
      EXPECT_TRUE(bits(cast.boxMin, boxMin) && bits(cast.boxMax, boxMax)) << i;
      EXPECT_TRUE(bits(angular, btVector3(0, 0, 0))) << i;
      EXPECT_TRUE(bits(linear, (to.getOrigin() - from.getOrigin()) / btScalar(1))) << i;
      // Advancing along such a sweep does not turn either.
      const btScalar lambda = btScalar(i + 1) / 51;
      btTransform at;
      btTransformUtil::integrateTransform(from, linear, angular, lambda, at);
      EXPECT_TRUE(bits(at.getOrigin(), from.getOrigin() + linear * lambda)) << i;
      for (int r = 0; r < 3; ++r) EXPECT_TRUE(bits(at.getBasis()[r], btMatrix3x3::getIdentity()[r])) << i;
    }
  }
}

/// Records every object the walk offers, in order.
struct Listing : Closest {
  using Closest::Closest;
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    offered.push_back(proxy->m_clientObject);
    return Closest::needsCollision(proxy);
  }
  mutable std::vector<const void*> offered;
};

TEST(ConvexSweep, GatheredLeavesGiveTheWalksCandidatesInItsOrder) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(0, 1);
  auto range = [&](float a, float b) { return a + (b - a) * u(rng); };
  BulletWorld w;
  std::vector<btCollisionObject*> movers;
  for (int i = 0; i < 120; ++i) {
    const btVector3 half(range(0.05f, 1), range(0.05f, 0.6f), range(0.05f, 1));
    const btTransform pose(btQuaternion(btVector3(0, 1, 0), range(0, SIMD_PI)),
                           btVector3(range(-8, 8), range(-1, 2), range(-8, 8)));
    if (i % 7)
      w.Add(std::make_unique<btBoxShape>(half), pose);
    else
      w.Add(std::make_unique<btSphereShape>(half.x()), pose);
    if (i % 5 == 0) movers.push_back(w.objects.back().get());
  }
  // Some objects moved after the first pass, so the trees have been edited, not just built.
  w.world.performDiscreteCollisionDetection();
  for (btCollisionObject* o : movers)
    o->getWorldTransform().getOrigin() += btVector3(range(-1, 1), 0, range(-1, 1));
  w.world.performDiscreteCollisionDetection();

  std::vector<const btDbvtNode*> leaves;
  std::vector<const btDbvtNode*> stack;
  int offers = 0;
  int hits = 0;
  for (int i = 0; i < 400; ++i) {
    btCapsuleShape capsule(range(0.2f, 0.5f), range(0.5f, 1.5f));
    const btVector3 centre(range(-9, 9), range(-1, 2.5f), range(-9, 9));
    const btScalar reach = range(0, 2);
    ConvexSweep::Gather(w.broadphase, capsule, centre, reach, leaves, stack);
    auto within = [&] {
      // Corners of the reach too: a sweep there is the farthest Gather must allow for.
      const btVector3 d(range(-1, 1), range(-1, 1), range(-1, 1));
      return centre + (i % 3 ? d.normalized() * reach * u(rng) : d.normalized() * reach);
    };
    for (int k = 0; k < 8; ++k) {
      const btTransform from(btQuaternion::getIdentity(), k ? within() : centre);
      const btTransform to(btQuaternion::getIdentity(), k == 1 ? from.getOrigin() : within());
      Listing want(from.getOrigin(), to.getOrigin());
      Listing got(from.getOrigin(), to.getOrigin());
      ConvexSweep::Run(w.world, capsule, from, to, want);
      ConvexSweep::RunOver(leaves, capsule, from, to, got);
      SCOPED_TRACE(testing::Message() << "sweep " << i << "." << k);
      ASSERT_EQ(got.offered, want.offered);
      EXPECT_EQ(got.m_closestHitFraction, want.m_closestHitFraction);
      EXPECT_EQ(got.m_hitCollisionObject, want.m_hitCollisionObject);
      for (int a = 0; a < 3 && want.hasHit(); ++a) {
        EXPECT_EQ(got.m_hitNormalWorld[a], want.m_hitNormalWorld[a]);
        EXPECT_EQ(got.m_hitPointWorld[a], want.m_hitPointWorld[a]);
      }
      offers += static_cast<int>(want.offered.size());
      hits += want.hasHit();
    }
  }
  EXPECT_GT(offers, 3000);
  EXPECT_GT(hits, 500);
}

}  // namespace
