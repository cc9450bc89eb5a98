/*
 * Expands a seed into four words of state and turns each 32-bit draw into an integer or a float,
 * so equal seeds and equal calls replay equal values.
 */
#include "platform/core/Random.h"

namespace {
uint64_t SplitMix(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
uint32_t Rotl(uint32_t v, int k) {
  return (v << k) | (v >> (32 - k));
}
}  // namespace

void RandomEngine::Seed(uint64_t seed) {
  uint64_t x = seed;
  uint64_t a = SplitMix(x), b = SplitMix(x);
  s[0] = static_cast<uint32_t>(a);
  s[1] = static_cast<uint32_t>(a >> 32);
  s[2] = static_cast<uint32_t>(b);
  s[3] = static_cast<uint32_t>(b >> 32);
  // An all-zero state would stay zero through every NextU32 step.
  if ((s[0] | s[1] | s[2] | s[3]) == 0) s[0] = 1;
}

uint32_t RandomEngine::NextU32() {
  uint32_t result = Rotl(s[1] * 5, 7) * 9;
  uint32_t t = s[1] << 9;
  s[2] ^= s[0];
  s[3] ^= s[1];
  s[1] ^= s[2];
  s[0] ^= s[3];
  s[2] ^= t;
  s[3] = Rotl(s[3], 11);
  return result;
}

int Random::Range(int minInclusive, int maxExclusive) {
  // An empty range makes no draw, so later values do not shift.
  if (maxExclusive <= minInclusive) return minInclusive;
  // Widened first: Range(-2000000000, 2000000000) spans 4000000000, too much for an int.
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
  // Multiply-shift maps 32 random bits onto the span without modulo bias worth noticing.
  uint64_t r = (static_cast<uint64_t>(engine.NextU32()) * span) >> 32;
  return static_cast<int>(minInclusive + static_cast<int64_t>(r));
}

float Random::Value() {
  // The top 24 bits fit a float exactly; the largest, 16777215, gives exactly 1.
  return static_cast<float>(engine.NextU32() >> 8) / 16777215.0f;
}

float Random::Range(float minInclusive, float maxInclusive) {
  return minInclusive + (maxInclusive - minInclusive) * Value();
}

int SeededRandom::Next() {
  return static_cast<int>(engine.NextU32() % 2147483647u);
}
