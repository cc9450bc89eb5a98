/*
 * Keeps one 32-bit mask per layer and writes each pair into both masks, so a lookup from either
 * side gives the same answer.
 */
#include "platform/physics/LayerCollisionMatrix.h"

void LayerCollisionMatrix::SetCollides(int a, int b, bool collides) {
  if (!IsValidLayer(a) || !IsValidLayer(b)) return;
  const uint32_t bitA = 1u << a;
  const uint32_t bitB = 1u << b;
  auto& ma = masks[static_cast<size_t>(a)];
  auto& mb = masks[static_cast<size_t>(b)];
  if (collides) {
    // For layers 1 and 3, mask 1 gains 0x8 and mask 3 gains 0x2.
    ma |= bitB;
    mb |= bitA;
  } else {
    ma &= ~bitB;
    mb &= ~bitA;
  }
}

bool LayerCollisionMatrix::Collides(int a, int b) const {
  if (!IsValidLayer(a) || !IsValidLayer(b)) return false;
  return (masks[static_cast<size_t>(a)] >> b) & 1u;
}

uint32_t LayerCollisionMatrix::MaskOf(int layer) const {
  return IsValidLayer(layer) ? masks[static_cast<size_t>(layer)] : 0u;
}
