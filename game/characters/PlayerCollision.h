#pragma once
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

/// The bumping rule: running into an obstacle (tag "Obstacle") knocks this character down; of two
/// characters that collide, the one carrying fewer bricks is knocked down (equal loads: nobody).
class PlayerCollision : public Component {
  BY_COMPONENT("PlayerCollision")

 public:
  void OnCollisionEnter(const Collision& collision) override;

  /// The rule for a body of `other` that this character ran into (what OnCollisionEnter applies).
  void Bump(GameObject& other);

  static void Describe(TypeBuilder<PlayerCollision>&) {}
};
