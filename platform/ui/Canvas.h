#pragma once
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"
#include "platform/core/Vector2.h"

/// Root of a screen-space UI. Children are laid out in reference units (default 1080 x 1920,
/// origin at the bottom-left); the window scales the reference rectangle to the screen.
class Canvas : public Component {
  BY_COMPONENT("Canvas")

 public:
  Vector2 referenceResolution{1080, 1920};
  int sortOrder = 0;

  static void Describe(TypeBuilder<Canvas>& t) {
    t.Field("referenceResolution", &Canvas::referenceResolution).Field("sortOrder", &Canvas::sortOrder);
  }
};
