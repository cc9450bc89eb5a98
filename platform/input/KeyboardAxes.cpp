/*
 * Turns held movement keys into a two-axis vector by subtracting the negative direction from the
 * positive one on each axis.
 */
#include "platform/input/KeyboardAxes.h"

#include "platform/input/InputSystem.h"

Vector2 KeyboardAxes::Read(const InputSystem& input) {
  auto held = [&](Key a, Key b) { return input.IsKeyHeld(a) || input.IsKeyHeld(b); };
  float x = (held(Key::D, Key::Right) ? 1.0f : 0.0f) - (held(Key::A, Key::Left) ? 1.0f : 0.0f);
  float y = (held(Key::W, Key::Up) ? 1.0f : 0.0f) - (held(Key::S, Key::Down) ? 1.0f : 0.0f);
  return {x, y};
}
