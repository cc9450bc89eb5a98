#pragma once
#include <cstdint>

/// Which share of a frame a system's work counts towards in a FrameProfile.
enum class FramePhase { Logic, Physics, Navigation };

/// Wall time of the frame loop by phase, accumulated by the engine while `Engine::profile` points
/// at one (benchmarks). Logic is everything that is neither physics nor navigation: parts' hooks,
/// timed sequences, tweens, destroys and the other systems (input, UI, animation, SDKs).
struct FrameProfile {
  uint64_t logicNs = 0;
  uint64_t physicsNs = 0;     ///< physics systems' steps: collider sync, Bullet, contact delivery
  uint64_t navigationNs = 0;  ///< navigation systems' frames: rebuild checks, crowd update
  uint64_t frames = 0;
};
