/*
 * Remembers the button under a pointer press and clicks it if the release finds that same button
 * on top.
 */
#include "platform/ui/UiSystem.h"

#include "platform/core/Engine.h"
#include "platform/input/InputSystem.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"

void UiSystem::Attach(Engine& e) {
  engine = &e;
  InputSystem::Of(e).pointer.Add([this](const PointerEvent& ev) {
    if (ev.phase == PointerPhase::Down) {
      pressed = Ref<Button>(ButtonAt(*engine, ev.position));
    } else if (ev.phase == PointerPhase::Up) {
      Button* b = pressed.Get();
      // Forgotten before the click runs, so a release elsewhere also drops the press.
      pressed.Reset();
      // Hit-testing again repeats the interactable and active checks: a button disabled while held
      // is not clicked.
      if (b && b == ButtonAt(*engine, ev.position)) b->Click();
    }
  });
}

Button* UiSystem::ButtonAt(Engine& e, Vector2 p) {
  Button* hit = nullptr;
  for (Button* b : e.FindObjectsOfType<Button>()) {
    if (!b->interactable || !b->IsActiveAndEnabled()) continue;
    RectTransform* rt = b->gameObject->GetComponent<RectTransform>();
    if (rt && rt->Contains(p)) hit = b;  // later objects draw on top
  }
  return hit;
}

Vector2 UiSystem::CentreOf(const Button& b) {
  if (RectTransform* rt = b.gameObject->GetComponent<RectTransform>()) {
    float x, y, w, h;
    rt->WorldRect(x, y, w, h);
    return {x + w * 0.5f, y + h * 0.5f};
  }
  Vector3 p = b.transform->GetPosition();
  return {p.x, p.y};
}

UiSystem& UiSystem::Of(Engine& e) {
  // Attach runs only when the system is created, so repeated calls do not subscribe the pointer
  // handler again.
  if (UiSystem* s = e.GetSystem<UiSystem>()) return *s;
  UiSystem* s = e.AddSystem(std::make_unique<UiSystem>());
  s->Attach(e);
  return *s;
}
