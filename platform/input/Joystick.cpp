/*
 * Picks one source for the axes and feeds pointer events to the on-screen stick. The constructor
 * subscribes to the input system, creating it if needed, and Axes chooses the source anew on each
 * call.
 */
#include "platform/input/Joystick.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/core/Engine.h"
#include "platform/input/InputSystem.h"
#include "platform/input/KeyboardAxes.h"

namespace {
float Axis(float v) {
  // Tested before clamping because std::clamp lets NaN through; 1.7 becomes 1 and infinity becomes
  // 0.
  return std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
}
}  // namespace

Joystick& Joystick::Of(Engine& engine) {
  if (Joystick* j = engine.GetSystem<Joystick>()) return *j;
  return *engine.AddSystem(std::make_unique<Joystick>(engine));
}

Joystick::Joystick(Engine& e) : engine(&e) {
  // The listener holds only a weak reference, which expires with this object.
  std::weak_ptr<bool> token = alive;
  InputSystem::Of(e).pointer.Add([this, token](const PointerEvent& ev) {
    if (!token.expired()) OnPointer(ev);
  });
}

Joystick::~Joystick() {
  *alive = false;
}

void Joystick::OnPointer(const PointerEvent& e) {
  if (!stickEnabled) return;
  switch (e.phase) {
    case PointerPhase::Down:
      stick.PointerDown(e.position);
      break;
    case PointerPhase::Move:
      stick.PointerMove(e.position);
      break;
    case PointerPhase::Up:
      stick.PointerUp(e.position);
      break;
  }
}

Vector2 Joystick::Axes() const {
  if (programmatic) return programmaticAxes;
  if (stickEnabled && stick.IsPressed()) return stick.Axes();
  InputSystem* input = engine->GetSystem<InputSystem>();
  return input ? KeyboardAxes::Read(*input) : Vector2{};
}

void Joystick::SetProgrammatic(float horizontal, float vertical) {
  programmatic = true;
  programmaticAxes = {Axis(horizontal), Axis(vertical)};
}

void Joystick::SetStickEnabled(bool enabled) {
  stickEnabled = enabled;
  // Pointer releases are ignored while disabled, so a held stick would otherwise still be pressed
  // when enabled again.
  if (!enabled) stick.Release();
}
