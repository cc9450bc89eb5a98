/*
 * Moves a character through its fall and end states with flags and animator triggers.
 */
#include "game/state/CharacterState.h"

void CharacterState::Trigger(const char* name) {
  if (Animator* a = _animator.Get()) a->SetTrigger(name);
}

void CharacterState::Fail() {
  if (isFail || isDrop) return;
  Trigger("Fail");
  isDrop = true;
  isFail = true;
}

void CharacterState::GetUp() {
  Trigger("GetUp");
}

Coroutine CharacterState::EnableMove() {
  isFail = false;
  // Movement is already back, but Fail stays ignored for this second.
  co_await WaitForSeconds(kFallGuardTime);
  isDrop = false;
}

void CharacterState::MarkWon() {
  Trigger("Win");
  isWin = true;
}

void CharacterState::MarkOut() {
  isLose = true;
  Trigger("Lose");
}
