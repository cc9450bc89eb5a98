/*
 * Models a floating stick: a press sets its base, moves drag the pointer, and Axes derives the
 * deflection from the knob.
 */
#include "platform/input/JoystickStick.h"

#include <algorithm>
#include <cmath>

namespace {
bool Finite(Vector2 v) {
  return std::isfinite(v.x) && std::isfinite(v.y);
}
float Length(Vector2 v) {
  return std::sqrt(v.x * v.x + v.y * v.y);
}
}  // namespace

void JoystickStick::PointerDown(Vector2 position) {
  if (!Finite(position)) return;
  pressed = true;
  base = position;
  pointer = position;
}

void JoystickStick::PointerMove(Vector2 position) {
  if (pressed && Finite(position)) pointer = position;
}

void JoystickStick::PointerUp(Vector2) {
  Release();
}

void JoystickStick::Release() {
  pressed = false;
  pointer = base;
}

Vector2 JoystickStick::Knob() const {
  if (!pressed) return base;
  Vector2 d = pointer - base;
  // The floor on the radius keeps the division in Axes away from zero.
  float r = std::max(radius, 1e-3f);
  float len = Length(d);
  // With radius 100, a drag of (300, 400) has length 500 and is scaled to (60, 80), giving axes
  // (0.6, 0.8).
  if (len > r) d = d * (r / len);
  return base + d;
}

Vector2 JoystickStick::Axes() const {
  if (!pressed) return {};
  float r = std::max(radius, 1e-3f);
  Vector2 a = (Knob() - base) * (1.0f / r);
  float len = Length(a);
  if (!(len >= deadZone) || len == 0.0f) return {};
  // Clamp each axis too: the knob is held on the circle, but rounding may overshoot 1 slightly.
  return {std::clamp(a.x, -1.0f, 1.0f), std::clamp(a.y, -1.0f, 1.0f)};
}
