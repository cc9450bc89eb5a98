#pragma once
#include "platform/core/EngineSystem.h"
#include "platform/core/Object.h"
#include "platform/core/Vector2.h"

class Button;
class Engine;

/// Turns pointer presses from the input feed into button clicks: a press and a release on the same
/// active button clicks it (the topmost one, i.e. the last drawn).
class UiSystem : public EngineSystem {
 public:
  /// Connects to the engine's input feed (call once).
  void Attach(Engine& engine);
  /// The topmost interactable, active button under a reference-space point; nullptr if none.
  static Button* ButtonAt(Engine& engine, Vector2 referencePoint);
  /// Centre of a button in reference units (where a scripted press aims).
  static Vector2 CentreOf(const Button& button);

  static UiSystem& Of(Engine& engine);

 private:
  Engine* engine = nullptr;
  Ref<Button> pressed;
};
