#pragma once
#include <cstdint>

/// The clocks of a running game, advanced by the engine once per frame and per physics step.
struct Time {
  float deltaTime = 0;           ///< game time of this frame (scaled) [s]
  float unscaledDeltaTime = 0;   ///< real frame time [s]
  float fixedDeltaTime = 0.02f;  ///< physics step [s]
  float timeScale = 1.0f;        ///< game time runs at this rate; 0 pauses game time
  double time = 0;               ///< game time since start (scaled) [s]
  double unscaledTime = 0;       ///< unscaled time since start [s]
  double fixedTime = 0;          ///< game time at the current physics step [s]
  int64_t frameCount = 0;        ///< frames run so far
  bool inFixedStep = false;      ///< true while physics-step hooks run
};
