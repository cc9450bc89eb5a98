/*
 * Delivers a button's click to its target by method name and logs a warning when nothing receives
 * it.
 */
#include "platform/ui/Button.h"

#include "platform/core/Log.h"

int Button::Click() {
  if (!interactable || !IsActiveAndEnabled()) return 0;
  GameObject* t = target.Get();
  if (!t) return 0;
  int n = SendMessage(*t, method);
  if (n == 0)
    Log::Warning("button \"" + gameObject->name + "\": nothing on \"" + t->name + "\" offers " + method);
  return n;
}
