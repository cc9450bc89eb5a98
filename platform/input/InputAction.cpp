/*
 * Turns delivered pointer presses and releases into started, performed and canceled callbacks. A
 * matching press moves the action from Waiting to Started, and a release, a timeout in Tick or
 * Disable moves it back. The phase is changed before the callbacks run, so a handler that reads
 * Phase() sees the new state.
 */
#include "platform/input/InputAction.h"

namespace {
const char* DevicePrefix(PointerDevice d) {
  return d == PointerDevice::Mouse ? "<Mouse>/" : "<Touchscreen>/";
}
}  // namespace

void InputAction::Enable() {
  isEnabled = true;
}

// The phase returns to Waiting before canceled is raised, so a handler calling Disable again does
// not cancel twice. Handlers still see enabled() as true.
void InputAction::Disable() {
  if (phase == InputActionPhase::Started) {
    phase = InputActionPhase::Waiting;
    InputActionCallbackContext ctx{this,        InputActionPhase::Canceled, activePath, pressTime, pressTime,
                                   lastPosition};
    canceled.Raise(ctx);
  }
  isEnabled = false;
}

bool InputAction::Matches(const PointerEvent& e, std::string& path) const {
  std::string prefix = DevicePrefix(e.device);
  for (const auto& b : bindings) {
    // Searching backwards from position 0 can only match at the start, so this is a starts-with
    // test. "<Mouse>/press" then leaves "press" as the control.
    if (b.path.rfind(prefix, 0) != 0) continue;
    std::string control = b.path.substr(prefix.size());
    // A mouse "press" / touch "primaryTouch" (or its "press") is the primary pointer press.
    if (control == "press" || control == "primaryTouch" || control == "primaryTouch/press" ||
        control == "leftButton") {
      path = b.path;
      return true;
    }
  }
  return false;
}

void InputAction::Fire(InputActionPhase p, double now) {
  InputActionCallbackContext ctx{this, p, activePath, now, pressTime, lastPosition};
  switch (p) {
    case InputActionPhase::Started:
      started.Raise(ctx);
      break;
    case InputActionPhase::Performed:
      performed.Raise(ctx);
      break;
    case InputActionPhase::Canceled:
      canceled.Raise(ctx);
      break;
    case InputActionPhase::Waiting:
      break;
  }
}

void InputAction::OnPointer(const PointerEvent& e, double now) {
  if (!isEnabled || e.phase == PointerPhase::Move) return;
  std::string path;
  if (!Matches(e, path)) return;
  lastPosition = e.position;
  // A second press while one is in progress starts nothing, and only the device that began the
  // press can end it.
  if (e.phase == PointerPhase::Down && phase == InputActionPhase::Waiting) {
    phase = InputActionPhase::Started;
    pressTime = now;
    activePath = path;
    activeDevice = e.device;
    Fire(InputActionPhase::Started, now);
  } else if (e.phase == PointerPhase::Up && phase == InputActionPhase::Started && e.device == activeDevice) {
    phase = InputActionPhase::Waiting;
    // Without "Tap" in the interactions, a release performs after any hold. With it and a tapTime
    // of 0.2, a press at 1.0 released at 1.1 performs, and one released at 1.3 cancels.
    bool isTap = interactions.find("Tap") != std::string::npos;
    Fire(!isTap || now - pressTime <= tapTime + 1e-9 ? InputActionPhase::Performed
                                                     : InputActionPhase::Canceled,
         now);
  }
}

void InputAction::Tick(double now) {
  if (phase != InputActionPhase::Started) return;
  // Uses the same limit as the release path. Once this cancels a long hold, the later release
  // finds the phase Waiting and raises nothing.
  if (interactions.find("Tap") != std::string::npos && now - pressTime > tapTime + 1e-9) {
    phase = InputActionPhase::Waiting;
    Fire(InputActionPhase::Canceled, now);
  }
}
