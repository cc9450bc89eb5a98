#pragma once
#include "platform/core/Component.h"
#include "platform/core/EventSlot.h"
#include "platform/core/Reflection.h"

class PlayerInventory;

/// A trigger volume that reports characters entering it. Nothing in the game listens yet.
class StairsTrigger : public Component {
  BY_COMPONENT("StairsTrigger")

 public:
  EventSlot<PlayerInventory*> OnPlayerEnter;

  void OnTriggerEnter(Collider& other) override;
  /// The rule on the entering collider's object: raises OnPlayerEnter for a character.
  void Enter(GameObject& other);

  static void Describe(TypeBuilder<StairsTrigger>&) {}
};
