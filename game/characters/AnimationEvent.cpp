#include "game/characters/AnimationEvent.h"

#include "game/characters/EnemyController.h"
#include "game/characters/PlayerController.h"
#include "platform/core/GameObject.h"

void AnimationEvent::Describe(TypeBuilder<AnimationEvent>& t) {
  t.Method("GettingUp", &AnimationEvent::GettingUp).Method("EnableMove", &AnimationEvent::EnableMove);
}

void AnimationEvent::GettingUp() {
  if (PlayerController* player = gameObject->GetComponentInParent<PlayerController>()) {
    player->GetUp();
  } else if (EnemyController* enemy = gameObject->GetComponentInParent<EnemyController>()) {
    enemy->GetUp();
  }
}

void AnimationEvent::EnableMove() {
  // The sequence belongs to this (the model's) object, as the clip event that starts it does.
  if (PlayerController* player = gameObject->GetComponentInParent<PlayerController>()) {
    StartCoroutine(player->EnableMove());
  } else if (EnemyController* enemy = gameObject->GetComponentInParent<EnemyController>()) {
    StartCoroutine(enemy->EnableMove());
  }
}
