#pragma once
#include <functional>
#include <vector>

#include "platform/core/EngineSystem.h"
#include "platform/core/EventSlot.h"
#include "platform/core/Vector2.h"

class Engine;

/// Where a pointer event comes from; input bindings name the device ("<Mouse>/press",
/// "<Touchscreen>/primaryTouch").
enum class PointerDevice { Mouse, Touchscreen };

enum class PointerPhase { Down, Move, Up };

/// One pointer event. Positions are in canvas reference units (1080 x 1920, origin bottom-left),
/// already converted from the window by the window layer.
struct PointerEvent {
  PointerDevice device = PointerDevice::Mouse;
  PointerPhase phase = PointerPhase::Down;
  Vector2 position;
};

/// Keys the game reads (the window layer maps its key codes onto these).
enum class Key { None, W, A, S, D, Up, Down, Left, Right, Space, Escape, P, M, F3, F11, F12 };

/// The engine's input feed: the window (or a test, or the autopilot) queues pointer and key events;
/// they are delivered on the main loop at the start of the next frame, in order, to
/// every listener (input actions, UI buttons, the on-screen joystick).
class InputSystem : public EngineSystem {
 public:
  /// Queues a pointer event for delivery on the main loop.
  void Push(const PointerEvent& e) { queued.push_back(e); }
  void PointerDown(PointerDevice d, Vector2 pos) { Push({d, PointerPhase::Down, pos}); }
  void PointerMove(PointerDevice d, Vector2 pos) { Push({d, PointerPhase::Move, pos}); }
  void PointerUp(PointerDevice d, Vector2 pos) { Push({d, PointerPhase::Up, pos}); }
  void KeyDown(Key k);
  void KeyUp(Key k);
  bool IsKeyHeld(Key k) const;

  /// Delivered pointer events (raised from Deliver, on the main loop).
  EventSlot<const PointerEvent&> pointer;
  /// Delivered key presses.
  EventSlot<Key> keyPressed;
  /// Raised once per frame after delivery, with the unscaled time [s] (for time-based interactions).
  EventSlot<double> tick;
  /// Unscaled time of the current delivery [s].
  double Now() const { return now; }

  /// Delivers everything queued so far (the engine calls it each frame; tests may call it).
  void Deliver();
  void BeginFrame(Engine& engine) override;

  /// The input system of an engine, created on first use.
  static InputSystem& Of(Engine& engine);

 private:
  std::vector<PointerEvent> queued;
  std::vector<PointerEvent> delivering;
  std::vector<Key> keysQueued;
  std::vector<Key> keysHeld;
  double now = 0;
};
