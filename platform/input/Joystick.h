#pragma once
#include <cstdint>
#include <memory>

#include "platform/core/EngineSystem.h"
#include "platform/core/Vector2.h"
#include "platform/input/JoystickStick.h"

class Engine;
struct PointerEvent;

/// The engine's joystick: the axes "Horizontal" and "Vertical" in [-1, 1], from whichever source
/// is active, in this order of precedence:
///   1. the programmatic source (tests, the autopilot) while it is set;
///   2. the on-screen stick while a pointer holds it (pointer events from the InputSystem feed);
///   3. the keyboard (WASD and arrows, held keys of the InputSystem).
/// The renderer draws the stick from Stick() (base, knob, pressed).
class Joystick : public EngineSystem {
 public:
  /// The engine's joystick, added on first use (with the InputSystem it listens to).
  static Joystick& Of(Engine& engine);
  static float Horizontal(Engine& engine) { return Of(engine).Horizontal(); }
  static float Vertical(Engine& engine) { return Of(engine).Vertical(); }

  explicit Joystick(Engine& engine);
  ~Joystick() override;
  Joystick(const Joystick&) = delete;
  Joystick& operator=(const Joystick&) = delete;

  float Horizontal() const { return Axes().x; }
  float Vertical() const { return Axes().y; }
  /// Both axes (x Horizontal, y Vertical), each in [-1, 1].
  Vector2 Axes() const;

  /// Programmatic source: holds the axes (clamped to [-1, 1]; non-finite values read as 0)
  /// until cleared.
  void SetProgrammatic(float horizontal, float vertical);
  void ClearProgrammatic() { programmatic = false; }
  bool IsProgrammatic() const { return programmatic; }

  /// False hides the on-screen stick and ignores pointers (keyboard and programmatic stay).
  void SetStickEnabled(bool enabled);
  bool IsStickEnabled() const { return stickEnabled; }
  const JoystickStick& Stick() const { return stick; }
  JoystickStick& Stick() { return stick; }

 private:
  void OnPointer(const PointerEvent& e);

  Engine* engine;
  // The input feed may be torn down before or after this system; the listener checks this flag
  // instead of being removed, so neither order touches a dead object.
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
  JoystickStick stick;
  bool stickEnabled = true;
  bool programmatic = false;
  Vector2 programmaticAxes;
};
