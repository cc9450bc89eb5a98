#pragma once
// Internal to platform/physics.
#include <btBulletDynamicsCommon.h>

/// The contact solver's three row updates: a contact's push along its normal (at least zero), a
/// friction row (between two limits) and the penetration pass's push. Bullet as packaged here is
/// built without its vector paths, and these rows are most of a pile's solver time; these do each
/// vector's three lanes at once where the processor can. Each lane does what Bullet's plain code
/// does, in its order and at its precision, so every result is the same to the bit.
struct SolverRows {
#if defined(__SSE2__)
  static constexpr bool kFaster = true;  ///< worth installing over Bullet's own
#else
  static constexpr bool kFaster = false;
#endif
  static btScalar Contact(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c);
  static btScalar Friction(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c);
  static btScalar Penetration(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c);
};
