#pragma once
#include <cstdint>

/// Pinned pseudo-random engine (xoshiro128**), identical on every platform, so seeded runs replay.
class RandomEngine {
 public:
  explicit RandomEngine(uint64_t seed = 1) { Seed(seed); }
  void Seed(uint64_t seed);
  uint32_t NextU32();

 private:
  uint32_t s[4]{};
};

/// The shared random generator of a running game: uniform integers and floats.
class Random {
 public:
  explicit Random(uint64_t seed = 1) : engine(seed) {}
  void InitState(uint64_t seed) { engine.Seed(seed); }
  /// Uniform integer in [minInclusive, maxExclusive); returns minInclusive when the range is empty.
  int Range(int minInclusive, int maxExclusive);
  /// Uniform float in [minInclusive, maxInclusive].
  float Range(float minInclusive, float maxInclusive);
  /// Uniform float in [0, 1], both ends included.
  float Value();

 private:
  RandomEngine engine;
};

/// A separate seedable generator drawing non-negative 31-bit integers (the palette's shuffle
/// keys); independent of the shared generator so it never disturbs other draws.
class SeededRandom {
 public:
  explicit SeededRandom(uint64_t seed) : engine(seed) {}
  /// Non-negative integer in [0, 2^31 - 1).
  int Next();

 private:
  RandomEngine engine;
};
