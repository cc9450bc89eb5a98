#pragma once
// Internal to platform/physics.
#include <btBulletDynamicsCommon.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

/// The contact solver's three row updates: a contact's push along its normal (at least zero), a
/// friction row (between two limits) and the penetration pass's push. Bullet as packaged here is
/// built without its vector paths, and these rows are most of a pile's solver time; these do each
/// vector's three lanes at once where the processor can. Each lane does what Bullet's plain code
/// does, in its order and at its precision, so every result is the same to the bit. Defined here
/// so that the solver's loops have them inline.
struct SolverRows {
#if defined(__SSE2__)
  static constexpr bool kFaster = true;  ///< worth using instead of Bullet's own
#else
  static constexpr bool kFaster = false;
#endif

  static btScalar Contact(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c) {
    return Row<false, false>(a, b, c);
  }

  static btScalar Friction(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c) {
    return Row<true, false>(a, b, c);
  }

  static btScalar Penetration(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c) {
    if (!c.m_rhsPenetration) return Residual(0.f, c);
    return Row<false, true>(a, b, c);
  }

 private:
  /// One row: its impulse clamped to at least its lower limit (and, with `kUpper`, at most its
  /// upper one), then applied to both bodies. `kPush` is the penetration pass, which has rows of
  /// its own right-hand side and impulse and moves the bodies' push and turn velocities.
  template <bool kUpper, bool kPush>
  static btScalar Row(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c) {
    btScalar& applied = kPush ? c.m_appliedPushImpulse : c.m_appliedImpulse;
    btVector3& linearA = kPush ? a.m_pushVelocity : a.m_deltaLinearVelocity;
    btVector3& angularA = kPush ? a.m_turnVelocity : a.m_deltaAngularVelocity;
    btVector3& linearB = kPush ? b.m_pushVelocity : b.m_deltaLinearVelocity;
    btVector3& angularB = kPush ? b.m_turnVelocity : b.m_deltaAngularVelocity;
    float delta =
        Unclamped(kPush ? c.m_rhsPenetration : c.m_rhs, applied, c, linearA, angularA, linearB, angularB);
    const float sum = applied + delta;
    if (sum < c.m_lowerLimit) {
      delta = c.m_lowerLimit - applied;
      applied = c.m_lowerLimit;
    } else if (kUpper && sum > c.m_upperLimit) {
      delta = c.m_upperLimit - applied;
      applied = c.m_upperLimit;
    } else {
      applied = sum;
    }
    Apply(a, linearA, angularA, c.m_contactNormal1, c.m_angularComponentA, delta);
    Apply(b, linearB, angularB, c.m_contactNormal2, c.m_angularComponentB, delta);
    return Residual(delta, c);
  }

#if defined(__SSE2__)
  static __m128 Load(const btVector3& v) {
    return _mm_loadu_ps(v.m_floats);
  }

  /// The row's two sums, along1 = normal1 . linearA + lever1 . angularA and the same for B, each
  /// dot product added as btVector3::dot adds it, (x * x' + y * y') + z * z': the four products
  /// are turned on their side so that one vector addition does the four dot products.
  static void Along(const btSolverConstraint& c, const btVector3& linearA, const btVector3& angularA,
                    const btVector3& linearB, const btVector3& angularB, float& along1, float& along2) {
    const __m128 p0 = _mm_mul_ps(Load(c.m_contactNormal1), Load(linearA));
    const __m128 p1 = _mm_mul_ps(Load(c.m_relpos1CrossNormal), Load(angularA));
    const __m128 p2 = _mm_mul_ps(Load(c.m_contactNormal2), Load(linearB));
    const __m128 p3 = _mm_mul_ps(Load(c.m_relpos2CrossNormal), Load(angularB));
    const __m128 lo01 = _mm_unpacklo_ps(p0, p1);  // x0 x1 y0 y1
    const __m128 lo23 = _mm_unpacklo_ps(p2, p3);  // x2 x3 y2 y3
    const __m128 hi01 = _mm_unpackhi_ps(p0, p1);  // z0 z1 . .
    const __m128 hi23 = _mm_unpackhi_ps(p2, p3);  // z2 z3 . .
    const __m128 x = _mm_movelh_ps(lo01, lo23);
    const __m128 y = _mm_movehl_ps(lo23, lo01);
    const __m128 z = _mm_movelh_ps(hi01, hi23);
    const __m128 dots = _mm_add_ps(_mm_add_ps(x, y), z);
    const __m128 sums = _mm_add_ps(dots, _mm_shuffle_ps(dots, dots, _MM_SHUFFLE(2, 3, 0, 1)));
    along1 = _mm_cvtss_f32(sums);
    along2 = _mm_cvtss_f32(_mm_movehl_ps(sums, sums));
  }

  /// btSolverBody's impulse, lane by lane: linear += normal * invMass * impulse * linearFactor,
  /// angular += component * (impulse * angularFactor). The fourth lane is left as it was.
  static void Apply(const btSolverBody& body, btVector3& linear, btVector3& angular, const btVector3& normal,
                    const btVector3& component, float impulse) {
    if (!body.m_originalBody) return;
    const __m128 xyz = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
    const __m128 j = _mm_set1_ps(impulse);
    const __m128 dl =
        _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(Load(normal), Load(body.m_invMass)), j), Load(body.m_linearFactor));
    const __m128 da = _mm_mul_ps(Load(component), _mm_mul_ps(j, Load(body.m_angularFactor)));
    _mm_storeu_ps(linear.m_floats, _mm_add_ps(Load(linear), _mm_and_ps(dl, xyz)));
    _mm_storeu_ps(angular.m_floats, _mm_add_ps(Load(angular), _mm_and_ps(da, xyz)));
  }
#else
  static void Along(const btSolverConstraint& c, const btVector3& linearA, const btVector3& angularA,
                    const btVector3& linearB, const btVector3& angularB, float& along1, float& along2) {
    along1 = c.m_contactNormal1.dot(linearA) + c.m_relpos1CrossNormal.dot(angularA);
    along2 = c.m_contactNormal2.dot(linearB) + c.m_relpos2CrossNormal.dot(angularB);
  }

  static void Apply(const btSolverBody& body, btVector3& linear, btVector3& angular, const btVector3& normal,
                    const btVector3& component, float impulse) {
    if (!body.m_originalBody) return;
    linear += normal * body.m_invMass * impulse * body.m_linearFactor;
    angular += component * (impulse * body.m_angularFactor);
  }
#endif

  /// The row's impulse before its limits, from the velocities the solver has built up so far.
  static float Unclamped(float rhs, float applied, const btSolverConstraint& c, const btVector3& linearA,
                         const btVector3& angularA, const btVector3& linearB, const btVector3& angularB) {
    float delta = rhs - applied * c.m_cfm;
    float along1 = 0, along2 = 0;
    Along(c, linearA, angularA, linearB, angularB, along1, along2);
    delta -= along1 * c.m_jacDiagABInv;
    delta -= along2 * c.m_jacDiagABInv;
    return delta;
  }

  /// The row's residual as Bullet measures it (in double, then rounded).
  static btScalar Residual(float delta, const btSolverConstraint& c) {
    return static_cast<btScalar>(delta * (1. / c.m_jacDiagABInv));
  }
};
