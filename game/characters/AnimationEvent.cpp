#include "game/characters/AnimationEvent.h"

#include "game/state/CharacterState.h"
#include "platform/core/GameObject.h"

void AnimationEvent::Describe(TypeBuilder<AnimationEvent>& t) {
  t.Method("GettingUp", &AnimationEvent::GettingUp).Method("EnableMove", &AnimationEvent::EnableMove);
}

void AnimationEvent::GettingUp() {
  if (CharacterState* state = gameObject->GetComponentInParent<CharacterState>()) state->GetUp();
}

void AnimationEvent::EnableMove() {
  // The sequence belongs to this (the model's) object, as the clip event that starts it does.
  if (CharacterState* state = gameObject->GetComponentInParent<CharacterState>())
    StartCoroutine(state->EnableMove());
}
