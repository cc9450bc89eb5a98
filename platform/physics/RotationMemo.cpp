/*
 * Keeps two tables of eight results, one for normalised rotations with their matrices and one for
 * the turn between two bases. Each lookup scans the filled entries for the same input bits; a miss
 * computes the result, stores it in the next slot in turn and returns it.
 */
#include "platform/physics/RotationMemo.h"

#include <LinearMath/btTransformUtil.h>

#include <cmath>
#include <cstring>

namespace {

bool Finite(Quaternion q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

constexpr size_t kBasisWords = sizeof(btMatrix3x3) / sizeof(uint64_t);
// Holds only for single-precision Bullet: three rows of four floats are 48 bytes, or six words.
static_assert(sizeof(btMatrix3x3) == 6 * sizeof(uint64_t) && sizeof(Quaternion) == 2 * sizeof(uint64_t));

/// Word `i` of a basis as stored.
uint64_t Word(const btMatrix3x3& m, size_t i) {
  uint64_t w;
  std::memcpy(&w, reinterpret_cast<const char*>(&m) + i * sizeof w, sizeof w);
  return w;
}

}  // namespace

bool RotationMemo::Normalise(Quaternion& q) {
  if (!Finite(q)) return false;
  const float len2 = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
  // Lengths of about 1e-6 or less are refused. For (0, 0, 0, 2) len2 is 4 and inv 0.5, giving (0,
  // 0, 0, 1).
  if (!(len2 > 1e-12f)) return false;
  const float inv = 1.0f / std::sqrt(len2);
  q = {q.x * inv, q.y * inv, q.z * inv, q.w * inv};
  return true;
}

bool RotationMemo::Basis(Quaternion q, Quaternion& unit, btMatrix3x3& basis) {
  uint64_t key[2];
  // Taken before Normalise changes q, so the key is the raw input. Comparing bits means 0 and -0
  // miss each other, which costs only a recomputation.
  std::memcpy(key, &q, sizeof key);
  for (int i = 0; i < basisCount; ++i) {
    const BasisEntry& e = bases[i];
    if (e.key[0] == key[0] && e.key[1] == key[1]) {
      unit = e.unit;
      basis = e.basis;
      return true;
    }
  }
  if (!Normalise(q)) return false;  // not kept: it is reported every time
  BasisEntry& e = bases[basisNext];
  // After slot 7 comes slot 0: the oldest entry goes, however recently it was used.
  basisNext = (basisNext + 1) % kEntries;
  if (basisCount < kEntries) ++basisCount;
  e.key[0] = key[0];
  e.key[1] = key[1];
  e.unit = q;
  e.basis.setRotation(btQuaternion(q.x, q.y, q.z, q.w));
  unit = e.unit;
  basis = e.basis;
  return true;
}

void RotationMemo::DiffAxisAngle(const btTransform& from, const btTransform& to, btVector3& axis,
                                 btScalar& angle) {
  const btMatrix3x3& a = from.getBasis();
  const btMatrix3x3& b = to.getBasis();
  for (int i = 0; i < turnCount; ++i) {
    const TurnEntry& e = turns[i];
    // Words 0 to 5 of the key are compared with `from`, 6 to 11 with `to`; the first difference
    // ends the comparison.
    size_t w = 0;
    while (w < kBasisWords && e.key[w] == Word(a, w)) ++w;
    if (w < kBasisWords) continue;
    while (w < 2 * kBasisWords && e.key[w] == Word(b, w - kBasisWords)) ++w;
    if (w < 2 * kBasisWords) continue;
    axis = e.axis;
    angle = e.angle;
    return;
  }
  TurnEntry& e = turns[turnNext];
  turnNext = (turnNext + 1) % kEntries;
  if (turnCount < kEntries) ++turnCount;
  for (size_t w = 0; w < kBasisWords; ++w) {
    e.key[w] = Word(a, w);
    e.key[kBasisWords + w] = Word(b, w);
  }
  btTransformUtil::calculateDiffAxisAngle(from, to, e.axis, e.angle);
  axis = e.axis;
  angle = e.angle;
}
