#pragma once
#include "platform/core/Vector2.h"

class InputSystem;

/// WASD and the arrow keys as two axes: each axis is -1, 0 or 1 (opposite keys cancel).
/// Diagonals read (±1, ±1), as two joystick axes at full deflection would.
class KeyboardAxes {
 public:
  /// Axes from the keys held in `input` (x = Horizontal, y = Vertical).
  static Vector2 Read(const InputSystem& input);
};
