#pragma once
#include <string>
#include <vector>

#include "platform/core/EventSlot.h"
#include "platform/input/InputSystem.h"

class InputAction;

/// Phases an action reports through its interaction.
enum class InputActionPhase { Waiting, Started, Performed, Canceled };

/// What an action's callbacks receive.
struct InputActionCallbackContext {
  InputAction* action = nullptr;
  InputActionPhase phase = InputActionPhase::Waiting;
  std::string controlPath;  ///< the binding that fired, e.g. "<Mouse>/press"
  double time = 0;          ///< unscaled time of the change [s]
  double startTime = 0;     ///< when the press began [s]
  Vector2 position;         ///< pointer position in canvas units
};

/// One binding of an action to a control.
struct InputBinding {
  std::string id, name, path, interactions, processors, groups, action;
  bool isComposite = false, isPartOfComposite = false;
};

/// An action of an input-action map. With the "Tap" interaction: started when a press begins,
/// performed when it is released within tapTime, canceled when it is held longer (or the action is
/// disabled mid-press).
class InputAction {
 public:
  std::string name, type, id, expectedControlType, processors, interactions;
  std::vector<InputBinding> bindings;
  float tapTime = 0.2f;  ///< [s]

  EventSlot<const InputActionCallbackContext&> started;
  EventSlot<const InputActionCallbackContext&> performed;
  EventSlot<const InputActionCallbackContext&> canceled;

  void Enable();
  void Disable();
  bool enabled() const { return isEnabled; }
  InputActionPhase Phase() const { return phase; }

  /// Feeds a delivered pointer event (called by the map).
  void OnPointer(const PointerEvent& e, double now);
  /// Time-based transitions (tap held too long).
  void Tick(double now);

 private:
  bool Matches(const PointerEvent& e, std::string& path) const;
  void Fire(InputActionPhase p, double now);

  bool isEnabled = false;
  InputActionPhase phase = InputActionPhase::Waiting;
  double pressTime = 0;
  std::string activePath;
  Vector2 lastPosition;
  PointerDevice activeDevice = PointerDevice::Mouse;
};
