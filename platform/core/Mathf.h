#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

/// Small float helpers shared by the engine and the game.
namespace Mathf {
inline constexpr float Pi = 3.14159265358979323846f;
inline constexpr float Deg2Rad = Pi / 180.0f;
inline constexpr float Rad2Deg = 180.0f / Pi;

inline float Clamp(float v, float lo, float hi) {
  return std::min(std::max(v, lo), hi);
}
inline float Clamp01(float v) {
  return Clamp(v, 0.0f, 1.0f);
}
inline float Lerp(float a, float b, float t) {
  return a + (b - a) * Clamp01(t);
}
inline bool IsFinite(float v) {
  return std::isfinite(v);
}

/// Truncates toward zero into a 32-bit int; non-finite or out-of-range values saturate
/// (NaN gives 0) instead of being undefined behaviour.
inline int32_t TruncToInt(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}
inline int32_t CeilToInt(double v) {
  return TruncToInt(std::ceil(v));
}
/// v + 1 with 32-bit wrap-around (the largest value is followed by the smallest), never an overflow.
inline int32_t WrappedIncrement(int32_t v) {
  return static_cast<int32_t>(static_cast<uint32_t>(v) + 1u);
}
inline int32_t FloorToInt(double v) {
  return TruncToInt(std::floor(v));
}
}  // namespace Mathf
