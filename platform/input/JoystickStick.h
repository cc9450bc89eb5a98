#pragma once
#include "platform/core/Vector2.h"

/// The on-screen stick: a press anywhere puts the stick's base under the finger; dragging moves
/// the knob up to `radius` away; the axes are the knob's offset over the radius, zero inside the
/// dead zone. Positions are canvas units (1080 x 1920, origin bottom-left, y up).
class JoystickStick {
 public:
  float radius = 160.0f;   ///< knob travel for a full deflection [canvas units], > 0
  float deadZone = 0.08f;  ///< deflections below this fraction of the radius read as zero

  void PointerDown(Vector2 position);
  void PointerMove(Vector2 position);
  void PointerUp(Vector2 position);
  /// Lets go without a release event (focus lost, input source switched).
  void Release();

  bool IsPressed() const { return pressed; }
  /// Where the press began: the centre of the drawn base [canvas units].
  Vector2 Base() const { return base; }
  /// Where the knob is drawn: the pointer, held within the radius [canvas units].
  Vector2 Knob() const;
  /// Deflection in [-1, 1] per axis, length at most 1 (x right, y up); zero when released.
  Vector2 Axes() const;

 private:
  bool pressed = false;
  Vector2 base;
  Vector2 pointer;
};
