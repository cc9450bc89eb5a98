/*
 * Drives an opponent from goal to goal: Start fetches the agent and a first goal, and Update
 * checks the match and character states, picks a new goal when the old one is near and passes it
 * to the agent. Wait and Continue switch the pause between rounds through isWait, which Update
 * reads on its next run. Win and Lose end the character's match.
 */
#include "game/characters/EnemyController.h"

#include "game/bricks/BricksField.h"
#include "game/bricks/PlayerInventory.h"
#include "game/building/EffectsManager.h"
#include "game/match/LevelController.h"
#include "game/match/MatchEvents.h"
#include "game/match/UIManager.h"
#include "platform/core/Camera.h"
#include "platform/core/Engine.h"
#include "platform/navigation/NavMeshAgent.h"

void EnemyController::Describe(TypeBuilder<EnemyController>& t) {
  t.Field("target", &EnemyController::target)
      .Field("_animator", &EnemyController::_animator)
      .Field("isFail", &EnemyController::isFail)
      .Field("isLose", &EnemyController::isLose)
      .Field("isWin", &EnemyController::isWin)
      .Field("isWait", &EnemyController::isWait)
      .Field("isDrop", &EnemyController::isDrop);
}

void EnemyController::Start() {
  m_Agent = GetComponent<NavMeshAgent>();
  // Needs the brick field to exist and a PlayerInventory on this object; its colour selects the
  // point.
  target = BricksField::Instance->GetPoint(GetComponent<PlayerInventory>()->Color());
}

void EnemyController::Update() {
  if (!UIManager::Instance->isStart) return;
  NavMeshAgent* agent = m_Agent.Get();
  if (isFail || isLose || isWin || isWait) {
    // The target is left alone while stopped, so the agent later resumes towards the same goal.
    if (agent && !agent->IsStopped()) agent->SetStopped(true);
    return;
  }
  if (!agent) return;
  if (agent->IsStopped()) agent->SetStopped(false);
  // The remaining distance means nothing while a path is still being computed, so the choice waits
  // for it. A new target is sent by SetDestination in the same frame.
  if (!agent->PathPending() && agent->RemainingDistanceBelow(kGoalDistance)) ChooseTarget();
  if (Animator* a = _animator.Get()) a->SetFloat("Speed", 1.0f);
  agent->SetDestination(target);
}

void EnemyController::ChooseTarget() {
  PlayerInventory* inventory = GetComponent<PlayerInventory>();
  const float draw = randomValue ? randomValue() : GetEngine().random.Value();
  // A draw of 0.7 with 2 bricks leads to the build site; 0.7 with 1 brick, or exactly 0.5 with any
  // load, leads back to the field.
  if (draw > kCoinThreshold && static_cast<int>(inventory->_bricks.size()) >= kBricksToDeliver) {
    target = LevelController::Instance->GetPosBuild(inventory->Color());
  } else {
    target = BricksField::Instance->GetPoint(inventory->Color());
  }
}

void EnemyController::Wait() {
  Trigger("Wait");
  isWait = true;
}

void EnemyController::Continue() {
  // A new round calls this on every listed character, including those that never waited; they must
  // not get a stray "Run" trigger.
  if (!isWait) return;
  Trigger("Run");
  isWait = false;
}

void EnemyController::Win() {
  MarkWon();
  MatchEvents::Raise(GetEngine(), MatchEvent::Kind::Win, gameObject);
  EffectsManager::Instance->SpawnWin(transform->GetPosition());
  // An opponent's win is the player's loss.
  StartCoroutine(UIManager::Instance->Lose());
}

void EnemyController::Lose() {
  MarkOut();
  MatchEvents::Raise(GetEngine(), MatchEvent::Kind::Lose, gameObject);
  if (PlayerInventory* inventory = GetComponent<PlayerInventory>()) inventory->Lose();
  if (Camera* cam = Camera::Main(GetEngine()))
    transform->LookAt(cam->transform->GetPosition(), Vector3::Up());
  // The object stays in the scene for the delay, although LevelController takes it off its player
  // list right after this call.
  GetEngine().Destroy(gameObject, kRemoveDelay);
}
