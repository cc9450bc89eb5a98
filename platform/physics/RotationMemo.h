#pragma once
// Internal to platform/physics.
#include <LinearMath/btMatrix3x3.h>
#include <LinearMath/btTransform.h>

#include <cstdint>

#include "platform/core/Quaternion.h"

/// Bullet's rotation arithmetic for the last few inputs, looked up by their bits. Most bodies
/// moved in a step are carried bricks, and the bricks of one carrier share its rotation (and,
/// while it walks straight, the same turn step after step), so most rotations a step pushes and
/// most turns it measures were just worked out for another body: the same bits in, the same bits
/// out, computed once.
class RotationMemo {
 public:
  /// Scales `q` to unit length; false for a rotation that cannot be normalised.
  static bool Normalise(Quaternion& q);

  /// `q` normalised (Normalise) and its matrix as Bullet builds it (btMatrix3x3(q)); false, with
  /// the outputs untouched, when q cannot be normalised.
  bool Basis(Quaternion q, Quaternion& unit, btMatrix3x3& basis);

  /// btTransformUtil::calculateDiffAxisAngle(from, to, axis, angle): only the bases count.
  void DiffAxisAngle(const btTransform& from, const btTransform& to, btVector3& axis, btScalar& angle);

 private:
  static constexpr int kEntries = 8;
  // Keys are the inputs' bytes as stored; a basis row's padding is always written as zero by
  // Bullet's scalar build, so it only ever makes a miss of equal values.
  struct BasisEntry {
    uint64_t key[2];
    Quaternion unit;
    btMatrix3x3 basis;
  };
  struct TurnEntry {
    uint64_t key[12];  ///< the two bases' rows
    btVector3 axis;
    btScalar angle;
  };
  BasisEntry bases[kEntries];
  TurnEntry turns[kEntries];
  int basisCount = 0;  ///< entries filled; replaced in turn once full
  int basisNext = 0;
  int turnCount = 0;
  int turnNext = 0;
};
