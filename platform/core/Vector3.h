/*
 * Value type for positions, directions and scales, with its arithmetic in constexpr operators that
 * return new vectors. Length-based helpers build on SqrMagnitude and Magnitude, and those that
 * divide by a length handle the zero case first. Nothing here allocates or keeps shared state, so
 * calls can come in any order.
 */
#pragma once
#include <cmath>

/// Three 32-bit floats in world units, y up. Forward is (0, 0, 1), right is (1, 0, 0).
struct Vector3 {
  float x = 0, y = 0, z = 0;

  constexpr Vector3() = default;
  constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

  static constexpr Vector3 Zero() { return {0, 0, 0}; }
  static constexpr Vector3 One() { return {1, 1, 1}; }
  static constexpr Vector3 Up() { return {0, 1, 0}; }
  static constexpr Vector3 Down() { return {0, -1, 0}; }
  static constexpr Vector3 Forward() { return {0, 0, 1}; }
  static constexpr Vector3 Back() { return {0, 0, -1}; }
  static constexpr Vector3 Right() { return {1, 0, 0}; }
  static constexpr Vector3 Left() { return {-1, 0, 0}; }

  constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vector3 operator-() const { return {-x, -y, -z}; }
  constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
  constexpr Vector3& operator+=(Vector3 o) {
    x += o.x;
    y += o.y;
    z += o.z;
    return *this;
  }
  constexpr Vector3& operator-=(Vector3 o) {
    x -= o.x;
    y -= o.y;
    z -= o.z;
    return *this;
  }
  constexpr Vector3& operator*=(float s) {
    x *= s;
    y *= s;
    z *= s;
    return *this;
  }
  /// Exact component equality (use ApproxEqual for tolerances).
  constexpr bool operator==(const Vector3&) const = default;

  constexpr float SqrMagnitude() const { return x * x + y * y + z * z; }
  float Magnitude() const { return std::sqrt(SqrMagnitude()); }
  /// Unit vector in the same direction; the zero vector for (near) zero length.
  Vector3 Normalized() const {
    // The 1e-5 floor keeps a tiny length from being divided by. (3, 0, 4) has length 5 and gives
    // (0.6, 0, 0.8), while a length of 0.000005, or NaN, gives the zero vector.
    float m = Magnitude();
    return m > 1e-5f ? *this / m : Zero();
  }
  bool IsFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }

  static constexpr float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  // Order matters: Cross(Right(), Up()) is Forward(), and swapping the arguments negates the
  // result.
  static constexpr Vector3 Cross(Vector3 a, Vector3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
  static constexpr Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  static float Distance(Vector3 a, Vector3 b) { return (a - b).Magnitude(); }
  /// Unclamped linear interpolation.
  static constexpr Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t) { return a + (b - a) * t; }
  /// Moves `current` towards `target` by at most `maxDelta` units, landing on it when closer.
  static Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDelta) {
    Vector3 d = target - current;
    float dist = d.Magnitude();
    // The zero test matters when maxDelta is negative, since d / dist would then be 0 / 0. From x
    // = 0 to x = 10 with maxDelta 3 the result is x = 3; from x = 8 it is exactly 10.
    if (dist <= maxDelta || dist == 0.0f) return target;
    return current + d / dist * maxDelta;
  }
  // Compares squared lengths, which avoids the square root. A NaN component makes the result
  // false.
  static bool ApproxEqual(Vector3 a, Vector3 b, float eps = 1e-4f) {
    return (a - b).SqrMagnitude() <= eps * eps;
  }
};

constexpr Vector3 operator*(float s, Vector3 v) {
  return v * s;
}
