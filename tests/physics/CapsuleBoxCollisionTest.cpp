// The closed-form capsule-box pair against Bullet's own GJK on the same shapes: seeded poses of
// every kind (apart, touching, grazing edges and corners, overlapping a little and a lot), every
// capsule axis, both argument orders, both of the dispatcher's tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>

#include "platform/physics/CapsuleBoxCollision.h"

namespace {

/// What an algorithm hands its result: Bullet's point on the second body, normal towards the first.
struct Answer : btManifoldResult {
  using btManifoldResult::btManifoldResult;
  bool hit = false;
  btScalar distance = 0;
  btVector3 normalOnB{0, 0, 0};
  btVector3 pointOnB{0, 0, 0};
  void addContactPoint(const btVector3& normal, const btVector3& point, btScalar depth) override {
    hit = true;
    normalOnB = normal;
    pointOnB = point;
    distance = depth;
  }
};

/// Two dispatchers on one configuration: Bullet as shipped and with the capsule-box pair.
struct Dispatchers {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher gjk{&config};
  btCollisionDispatcher analytic{&config};
  CapsuleBoxCollision::CreateFunc capsuleBox;
  Dispatchers() {
    for (auto [a, b] : {std::pair{CAPSULE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE},
                        std::pair{BOX_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE}}) {
      analytic.registerCollisionCreateFunc(a, b, &capsuleBox);
      analytic.registerClosestPointsCreateFunc(a, b, &capsuleBox);
    }
  }
};

Answer Query(btCollisionDispatcher& dispatcher, const btCollisionObject& first,
             const btCollisionObject& second, ebtDispatcherQueryType table, btScalar closestThreshold) {
  btCollisionObjectWrapper w0(nullptr, first.getCollisionShape(), &first, first.getWorldTransform(), -1, -1);
  btCollisionObjectWrapper w1(nullptr, second.getCollisionShape(), &second, second.getWorldTransform(), -1,
                              -1);
  btCollisionAlgorithm* algorithm = dispatcher.findAlgorithm(&w0, &w1, nullptr, table);
  Answer answer(&w0, &w1);
  answer.m_closestPointDistanceThreshold = closestThreshold;
  algorithm->processCollision(&w0, &w1, btDispatcherInfo(), &answer);
  algorithm->~btCollisionAlgorithm();
  dispatcher.freeCollisionAlgorithm(algorithm);
  return answer;
}

std::unique_ptr<btCapsuleShape> MakeCapsule(int axis, btScalar radius, btScalar height) {
  if (axis == 0) return std::make_unique<btCapsuleShapeX>(radius, height);
  if (axis == 2) return std::make_unique<btCapsuleShapeZ>(radius, height);
  return std::make_unique<btCapsuleShape>(radius, height);
}

/// How far a convex shape, rounded by its margin as GJK sees it, reaches along the unit `n`.
btScalar Reach(const btConvexShape& shape, const btTransform& pose, const btVector3& n) {
  return (pose * shape.localGetSupportingVertexWithoutMargin(n * pose.getBasis())).dot(n) + shape.getMargin();
}

btScalar CoreBoxDistance(const btBoxShape& box, const btTransform& pose, const btVector3& point) {
  const btVector3 local = pose.invXform(point);
  const btVector3 h = box.getHalfExtentsWithoutMargin();
  btScalar sum = 0;
  for (int i = 0; i < 3; ++i) sum += std::pow(std::max(btScalar(0), std::fabs(local[i]) - h[i]), 2);
  return std::sqrt(sum);
}

btScalar SegmentDistance(const btCapsuleShape& capsule, const btTransform& pose, const btVector3& point) {
  const btVector3 axis = pose.getBasis().getColumn(capsule.getUpAxis()) * capsule.getHalfHeight();
  const btVector3 from = pose.getOrigin() - axis;
  const btVector3 along = axis * 2;
  const btScalar len2 = along.length2();
  const btScalar t = len2 > 0 ? std::clamp((point - from).dot(along) / len2, btScalar(0), btScalar(1)) : 0;
  return (point - (from + along * t)).length();
}

/// How far the two rounded shapes overlap along `n` (from the box towards the capsule).
btScalar OverlapAlong(const btCapsuleShape& capsule, const btTransform& cp, const btBoxShape& box,
                      const btTransform& bp, btVector3 n) {
  return Reach(box, bp, n) + Reach(capsule, cp, -n);
}

btQuaternion RandomRotation(std::mt19937& rng) {
  std::normal_distribution<float> g;
  btQuaternion q(g(rng), g(rng), g(rng), g(rng));
  return q.length2() > 1e-6f ? q.normalized() : btQuaternion::getIdentity();
}

/// A box and a capsule posed near it, in one of several kinds of pose.
struct Pose {
  std::unique_ptr<btBoxShape> box;
  std::unique_ptr<btCapsuleShape> capsule;
  btTransform boxPose;
  btTransform capsulePose;
};

Pose RandomPose(std::mt19937& rng, int kind) {
  std::uniform_real_distribution<float> u(0, 1);
  auto range = [&](float a, float b) { return a + (b - a) * u(rng); };
  Pose p;
  p.box = std::make_unique<btBoxShape>(btVector3(range(0.1f, 2), range(0.05f, 1), range(0.1f, 2)));
  if (kind % 2) p.box->setMargin(range(0.0f, 0.04f));
  p.capsule = MakeCapsule(kind % 3, range(0.1f, 0.6f), kind == 5 ? 0 : range(0.2f, 2));
  p.boxPose = btTransform(kind % 4 ? RandomRotation(rng) : btQuaternion::getIdentity(),
                          btVector3(range(-5, 5), range(-1, 1), range(-5, 5)));
  const btVector3 h = p.box->getHalfExtentsWithMargin();
  btQuaternion local = RandomRotation(rng);
  // Along a box axis: segments parallel to faces and edges.
  if (kind == 2 || kind == 6) local = btQuaternion(btVector3(0, 0, 1), SIMD_HALF_PI * float(rng() % 4));
  // A point around the box; kinds 3 and 7 aim at corners and edges.
  btVector3 at(range(-1.6f, 1.6f) * h.x(), range(-1.6f, 1.6f) * h.y(), range(-1.6f, 1.6f) * h.z());
  if (kind == 3 || kind == 7)
    for (int i = 0; i < 3; ++i)
      if (rng() % 3) at[i] = (rng() % 2 ? 1 : -1) * (h[i] + range(-0.05f, 1.0f) * p.capsule->getRadius());
  p.capsulePose = p.boxPose * btTransform(local, at);
  return p;
}

TEST(CapsuleBoxCollision, MatchesGjkOverSeededPosesBothOrdersAndBothTables) {
  Dispatchers d;
  std::mt19937 rng(19);
  int apart = 0;
  int overlapping = 0;
  for (int i = 0; i < 6000; ++i) {
    const int kind = i % 8;
    Pose p = RandomPose(rng, kind);
    btCollisionObject box;
    btCollisionObject capsule;
    box.setCollisionShape(p.box.get());
    box.setWorldTransform(p.boxPose);
    capsule.setCollisionShape(p.capsule.get());
    capsule.setWorldTransform(p.capsulePose);
    const bool capsuleFirst = i % 2 == 0;
    const btCollisionObject& first = capsuleFirst ? capsule : box;
    const btCollisionObject& second = capsuleFirst ? box : capsule;
    const auto table = (i / 2) % 2 ? BT_CLOSEST_POINT_ALGORITHMS : BT_CONTACT_POINT_ALGORITHMS;
    const btScalar threshold = table == BT_CLOSEST_POINT_ALGORITHMS ? 0.5f : 0;
    const Answer want = Query(d.gjk, first, second, table, threshold);
    const Answer got = Query(d.analytic, first, second, table, threshold);
    SCOPED_TRACE(testing::Message() << "pose " << i << " kind " << kind << " gjk distance " << want.distance);

    // Both report what lies nearer than the manifold's and the query's thresholds; beyond that GJK
    // stops early and may report a rough distance or nothing.
    btPersistentManifold* m = d.gjk.getNewManifold(&first, &second);
    const btScalar reach = m->getContactBreakingThreshold() + threshold;
    d.gjk.releaseManifold(m);
    CapsuleBoxCollision::Contact c;
    ASSERT_TRUE(CapsuleBoxCollision::Closest(*p.capsule, p.capsulePose, *p.box, p.boxPose, c));
    if (c.distance >= reach) {
      EXPECT_FALSE(got.hit);
    }
    if (c.distance > reach - 1e-4f) continue;
    ASSERT_TRUE(want.hit) << "closed form " << c.distance << ", reach " << reach;
    ASSERT_TRUE(got.hit);
    if (!want.hit) continue;

    const bool overlap = want.distance < 0;
    (overlap ? overlapping : apart)++;
    // GJK's own accuracy: relative near contact, EPA's tolerance when the cores overlap.
    const btScalar cores = want.distance + p.capsule->getMargin() + p.box->getMargin();
    // GJK stops within its tolerance of the true distance, EPA within its own; the closed form is
    // exact (checked below), so GJK may only be the one further off.
    if (cores < 0)
      EXPECT_NEAR(got.distance, want.distance, 2e-3f);
    else
      EXPECT_TRUE(got.distance > want.distance - 1e-3f && got.distance < want.distance + 1e-4f)
          << got.distance << " against " << want.distance;
    EXPECT_NEAR(got.normalOnB.length(), 1, 1e-5f);
    // The normal is the direction of that distance: the shapes overlap along it by -distance.
    const btVector3 fromBox = capsuleFirst ? got.normalOnB : -got.normalOnB;
    EXPECT_NEAR(OverlapAlong(*p.capsule, p.capsulePose, *p.box, p.boxPose, fromBox), -got.distance, 1e-4f);
    // Bullet's point on the second body, and the first body's point at the distance along the normal.
    const btVector3 onA = got.pointOnB + got.normalOnB * got.distance;
    const btCollisionObject& b = second;
    const btCollisionObject& a = first;
    auto onSurface = [](const btCollisionObject& o, const btVector3& pt, const btVector3& outward) {
      return Reach(*static_cast<const btConvexShape*>(o.getCollisionShape()), o.getWorldTransform(),
                   outward) -
             pt.dot(outward);
    };
    EXPECT_NEAR(onSurface(b, got.pointOnB, got.normalOnB), 0, 1e-4f) << "point on the second body's surface";
    EXPECT_NEAR(onSurface(a, onA, -got.normalOnB), 0, 1e-4f) << "and on the first's";
    // Both points lie on their shapes, so the distance is the gap between the planes through them.
    const btVector3 onBox = capsuleFirst ? got.pointOnB : onA;
    const btVector3 onCapsule = capsuleFirst ? onA : got.pointOnB;
    EXPECT_LT(CoreBoxDistance(*p.box, p.boxPose, onBox), p.box->getMargin() + 1e-4f);
    EXPECT_LT(SegmentDistance(*p.capsule, p.capsulePose, onCapsule), p.capsule->getRadius() + 1e-4f);
    if (cores > 1e-3f) {
      // Apart (cores included), the closest direction is unique.
      EXPECT_GT(got.normalOnB.dot(want.normalOnB), std::cos(2e-3f));
      EXPECT_NEAR(got.pointOnB.dot(got.normalOnB), want.pointOnB.dot(got.normalOnB), 1e-4f);
    }
  }
  EXPECT_GT(apart, 500);
  EXPECT_GT(overlapping, 500);
}

TEST(CapsuleBoxCollision, KnownPoses) {
  // A box 2 x 1 x 2 with margin 0.04 at the origin; a Y capsule of radius 0.5 and height 1.
  btBoxShape box(btVector3(1, 0.5f, 1));
  btCapsuleShape capsule(0.5f, 1);
  const btTransform boxPose = btTransform::getIdentity();
  struct Case {
    const char* what;
    btVector3 at;
    btQuaternion rotation;
    btScalar distance;
    btVector3 normal;
  };
  const btQuaternion upright = btQuaternion::getIdentity();
  const btQuaternion lying(btVector3(0, 0, 1), SIMD_HALF_PI);
  const Case cases[] = {
      {"standing above the top", {0.3f, 1.6f, 0}, upright, 0.1f, {0, 1, 0}},
      {"lying on the top, sunk in", {0, 0.95f, 0.2f}, lying, -0.05f, {0, 1, 0}},
      {"lying beside a side face",
       {1.6f, 0, 0},
       btQuaternion(btVector3(1, 0, 0), SIMD_HALF_PI),
       0.1f,
       {1, 0, 0}},
      // The core's vertical edge is at x = z = 0.96, its top corner also at y = 0.46.
      {"beside a vertical edge, sunk in", {1.26f, 0.2f, 1.36f}, upright, -0.04f, {0.6f, 0, 0.8f}},
      {"above a top corner", {1.16f, 1.36f, 1.36f}, upright, 0.06f, {1, 2, 2}},
      {"through the middle, upright", {0, 0, 0.4f}, upright, -1.1f, {0, 0, 1}},
      {"through the middle, across", {0.1f, 0.2f, 0}, lying, -0.8f, {0, 1, 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    CapsuleBoxCollision::Contact c;
    ASSERT_TRUE(CapsuleBoxCollision::Closest(capsule, btTransform(k.rotation, k.at), box, boxPose, c));
    EXPECT_NEAR(c.distance, k.distance, 1e-5f);
    EXPECT_GT(c.normal.dot(k.normal.normalized()), 0.99999f);
  }
}

TEST(CapsuleBoxCollision, NonFiniteInputGivesNoContact) {
  Dispatchers d;
  btBoxShape box(btVector3(1, 1, 1));
  btCapsuleShape capsule(0.5f, 1);
  btCollisionObject a;
  btCollisionObject b;
  a.setCollisionShape(&capsule);
  b.setCollisionShape(&box);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (btVector3 at : {btVector3(nan, 0, 0), btVector3(0, inf, 0), btVector3(-inf, 0, inf)}) {
    a.setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
    CapsuleBoxCollision::Contact c;
    EXPECT_FALSE(CapsuleBoxCollision::Closest(capsule, a.getWorldTransform(), box, b.getWorldTransform(), c));
    EXPECT_FALSE(Query(d.analytic, a, b, BT_CONTACT_POINT_ALGORITHMS, 0).hit);
    EXPECT_FALSE(Query(d.analytic, b, a, BT_CLOSEST_POINT_ALGORITHMS, 1).hit);
  }
}

}  // namespace
