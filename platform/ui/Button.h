#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

/// A control that, when clicked (pressed and released on it), calls a named method on every part
/// of its target object that offers it (e.g. "LoadLevel" on the screens manager).
class Button : public Component {
  BY_COMPONENT("Button")

 public:
  Ref<GameObject> target;
  std::string method;
  bool interactable = true;

  /// Performs the click: sends `method` to `target`. Returns how many parts received it.
  int Click();

  static void Describe(TypeBuilder<Button>& t) {
    t.Field("target", &Button::target)
        .Field("method", &Button::method)
        .Field("interactable", &Button::interactable);
  }
};
