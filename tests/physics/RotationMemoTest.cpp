// The rotation memo against Bullet's own arithmetic, bit for bit: more distinct inputs than it
// keeps, coming back in a seeded order, so hits, misses and replaced entries all occur.
#include <LinearMath/btTransformUtil.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "platform/physics/RotationMemo.h"

namespace {

bool SameBits(const float* a, const float* b, size_t n) {
  return std::memcmp(a, b, n * sizeof(float)) == 0;
}

bool SameBasis(const btMatrix3x3& a, const btMatrix3x3& b) {
  for (int r = 0; r < 3; ++r)
    if (!SameBits(a[r].m_floats, b[r].m_floats, 3)) return false;
  return true;
}

std::vector<Quaternion> Rotations(std::mt19937& rng, int count) {
  std::uniform_real_distribution<float> u(-1, 1);
  std::vector<Quaternion> out;
  for (int i = 0; i < count; ++i) {
    // Not all of unit length: the memo normalises them as the world does.
    const float scale = i % 3 == 0 ? 1 : 0.5f + std::fabs(u(rng));
    Quaternion q{u(rng), u(rng), u(rng), u(rng)};
    if (i % 4 == 0) q = {0, u(rng), 0, u(rng)};  // turns about the up axis, as characters turn
    const float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    out.push_back({q.x / len * scale, q.y / len * scale, q.z / len * scale, q.w / len * scale});
  }
  out.push_back(Quaternion::Identity());
  out.push_back({-0.0f, 0, 0, 1});  // the same turn as the identity, other bits
  return out;
}

TEST(RotationMemo, BasesAreBulletsForEveryInputHowOftenItComesBack) {
  std::mt19937 rng(5);
  const std::vector<Quaternion> rotations = Rotations(rng, 14);
  RotationMemo memo;
  std::uniform_int_distribution<size_t> pick(0, rotations.size() - 1);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (int i = 0; i < 600; ++i) {
    // Runs of one rotation (a carrier's bricks) between jumps to any other.
    const Quaternion q = rotations[i % 5 ? pick(rng) % 3 : pick(rng)];
    Quaternion want = q;
    ASSERT_TRUE(RotationMemo::Normalise(want));
    const btMatrix3x3 wantBasis(btQuaternion(want.x, want.y, want.z, want.w));
    Quaternion unit;
    btMatrix3x3 basis;
    ASSERT_TRUE(memo.Basis(q, unit, basis)) << i;
    EXPECT_TRUE(SameBits(&unit.x, &want.x, 4)) << i;
    EXPECT_TRUE(SameBasis(basis, wantBasis)) << i;
    if (i % 50 == 0) {
      // Rotations that cannot be normalised fail every time and leave the memo as it was.
      for (const Quaternion bad :
           {Quaternion{0, 0, 0, 0}, Quaternion{nan, 0, 0, 1}, Quaternion{1e-7f, 0, 0, 0}})
        EXPECT_FALSE(memo.Basis(bad, unit, basis));
    }
  }
}

TEST(RotationMemo, TurnsAreBulletsForEveryPairOfBases) {
  std::mt19937 rng(9);
  std::vector<btTransform> poses;
  for (const Quaternion& q : Rotations(rng, 10)) {
    Quaternion unit = q;
    ASSERT_TRUE(RotationMemo::Normalise(unit));
    poses.emplace_back(btQuaternion(unit.x, unit.y, unit.z, unit.w),
                       btVector3(static_cast<float>(poses.size()), 1, -2));
  }
  RotationMemo memo;
  std::uniform_int_distribution<size_t> pick(0, poses.size() - 1);
  for (int i = 0; i < 800; ++i) {
    // Mostly a body that keeps its turn, or a few that share one; now and then any pair.
    const size_t a = i % 7 ? pick(rng) % 4 : pick(rng);
    const size_t b = i % 3 ? a : pick(rng);
    btTransform from = poses[a];
    const btTransform& to = poses[b];
    from.getOrigin() += btVector3(0.25f * static_cast<float>(i % 5), 0, 0);  // origins do not count
    btVector3 wantAxis;
    btScalar wantAngle;
    btTransformUtil::calculateDiffAxisAngle(from, to, wantAxis, wantAngle);
    btVector3 axis;
    btScalar angle;
    memo.DiffAxisAngle(from, to, axis, angle);
    EXPECT_TRUE(SameBits(axis.m_floats, wantAxis.m_floats, 3)) << i;
    EXPECT_TRUE(SameBits(&angle, &wantAngle, 1)) << i;
  }
}

}  // namespace
