#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

/// Which of the 32 layers collide with which. Symmetric; every pair collides at first.
class LayerCollisionMatrix {
 public:
  LayerCollisionMatrix() { masks.fill(0xFFFFFFFFu); }

  /// Out-of-range layers are ignored.
  void SetCollides(int a, int b, bool collides);
  /// False for a layer outside [0, 31].
  bool Collides(int a, int b) const;
  /// Layers that `layer` collides with, as a bit mask (0 for an invalid layer).
  uint32_t MaskOf(int layer) const;

  static bool IsValidLayer(int layer) { return layer >= 0 && layer < 32; }

 private:
  std::array<uint32_t, 32> masks;
};
