#pragma once
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

/// On a character's animated model: turns the fall and get-up clip events into calls on the
/// character's controller (the player's first, then an opponent's, on this object or the nearest
/// ancestor that has one). Offers "GettingUp" and "EnableMove" to clip events.
class AnimationEvent : public Component {
  BY_COMPONENT("AnimationEvent")

 public:
  void GettingUp();
  /// Starts the controller's EnableMove sequence, run on this object.
  void EnableMove();

  static void Describe(TypeBuilder<AnimationEvent>& t);
};
