// The solver's four-lane rows against Bullet's own plain rows on the same seeded rows and bodies:
// every result must be the same to the bit, or play would drift from the recorded lines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

#include "platform/physics/SolverRows.h"

namespace {

/// Bullet's plain rows, as a solver built here is set up before its first solve.
struct PlainRows : btSequentialImpulseConstraintSolver {
  btSingleConstraintRowSolver contact = getScalarConstraintRowSolverLowerLimit();
  btSingleConstraintRowSolver friction = getScalarConstraintRowSolverGeneric();
  btSingleConstraintRowSolver penetration = m_resolveSplitPenetrationImpulse;
};

uint32_t Bits(float f) {
  uint32_t u = 0;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

::testing::AssertionResult SameBits(const btVector3& a, const btVector3& b) {
  for (int i = 0; i < 4; ++i)
    if (Bits(a.m_floats[i]) != Bits(b.m_floats[i]))
      return ::testing::AssertionFailure()
             << "lane " << i << ": " << a.m_floats[i] << " vs " << b.m_floats[i];
  return ::testing::AssertionSuccess();
}

struct Rows {
  std::mt19937 random{20261225};
  /// Magnitudes from 1e-6 to 1e3 of either sign, and now and then an exact zero.
  float Any() {
    std::uniform_real_distribution<float> exponent(-6, 3);
    std::uniform_int_distribution<int> pick(0, 15);
    if (pick(random) == 0) return 0.f;
    return (pick(random) < 8 ? -1.f : 1.f) * std::pow(10.f, exponent(random));
  }
  btVector3 Vec() { return {Any(), Any(), Any()}; }
  void Body(btSolverBody& b, btRigidBody* original) {
    std::memset(static_cast<void*>(&b), 0, sizeof b);
    b.m_originalBody = original;
    b.m_deltaLinearVelocity = Vec();
    b.m_deltaAngularVelocity = Vec();
    b.m_pushVelocity = Vec();
    b.m_turnVelocity = Vec();
    b.m_invMass = original ? btVector3(1, 1, 1) * std::abs(Any()) : btVector3(0, 0, 0);
    std::uniform_int_distribution<int> pick(0, 3);
    b.m_linearFactor = pick(random) == 0 ? Vec() : btVector3(1, 1, 1);
    b.m_angularFactor = pick(random) == 0 ? Vec() : btVector3(1, 1, 1);
  }
  void Row(btSolverConstraint& c) {
    std::memset(static_cast<void*>(&c), 0, sizeof c);
    c.m_contactNormal1 = Vec();
    c.m_contactNormal2 = -c.m_contactNormal1;
    c.m_relpos1CrossNormal = Vec();
    c.m_relpos2CrossNormal = Vec();
    c.m_angularComponentA = Vec();
    c.m_angularComponentB = Vec();
    c.m_appliedImpulse = Any();
    c.m_appliedPushImpulse = Any();
    c.m_jacDiagABInv = std::abs(Any());
    c.m_rhs = Any();
    c.m_rhsPenetration = Any();
    c.m_cfm = std::abs(Any()) * 1e-3f;
    c.m_lowerLimit = -std::abs(Any());
    c.m_upperLimit = std::abs(Any());
  }
};

}  // namespace

TEST(SolverRows, EveryRowGivesBulletsPlainResultsToTheBit) {
  if (!SolverRows::kFaster) GTEST_SKIP() << "this build keeps Bullet's own rows";
  PlainRows plain;
  btBoxShape box({0.5f, 0.5f, 0.5f});
  btRigidBody original(1, nullptr, &box);
  struct Kind {
    const char* name;
    btSingleConstraintRowSolver ours, bullets;
  };
  const Kind kinds[] = {{"contact", &SolverRows::Contact, plain.contact},
                        {"friction", &SolverRows::Friction, plain.friction},
                        {"penetration", &SolverRows::Penetration, plain.penetration}};
  Rows rows;
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    for (int i = 0; i < 20000; ++i) {
      btSolverBody a, b;
      btSolverConstraint c;
      // A static or kinematic side has no body of its own; so, now and then, has either side.
      rows.Body(a, i % 7 == 3 ? nullptr : &original);
      rows.Body(b, i % 5 == 1 ? nullptr : &original);
      rows.Row(c);
      if (i % 11 == 0) c.m_jacDiagABInv = 0;  // a degenerate row: Bullet's residual is not finite
      btSolverBody a2 = a, b2 = b;
      btSolverConstraint c2 = c;
      const float mine = kind.ours(a, b, c);
      const float theirs = kind.bullets(a2, b2, c2);
      SCOPED_TRACE(i);
      ASSERT_TRUE(Bits(mine) == Bits(theirs) || (std::isnan(mine) && std::isnan(theirs)))
          << mine << " vs " << theirs;
      ASSERT_EQ(Bits(c.m_appliedImpulse), Bits(c2.m_appliedImpulse));
      ASSERT_EQ(Bits(c.m_appliedPushImpulse), Bits(c2.m_appliedPushImpulse));
      for (auto [x, y] : {std::pair{&a, &a2}, std::pair{&b, &b2}}) {
        ASSERT_TRUE(SameBits(x->m_deltaLinearVelocity, y->m_deltaLinearVelocity));
        ASSERT_TRUE(SameBits(x->m_deltaAngularVelocity, y->m_deltaAngularVelocity));
        ASSERT_TRUE(SameBits(x->m_pushVelocity, y->m_pushVelocity));
        ASSERT_TRUE(SameBits(x->m_turnVelocity, y->m_turnVelocity));
      }
    }
  }
}
