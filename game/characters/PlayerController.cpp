#include "game/characters/PlayerController.h"

#include <algorithm>
#include <cmath>

#include "game/bricks/PlayerInventory.h"
#include "game/building/EffectsManager.h"
#include "game/match/MatchEvents.h"
#include "game/match/UIManager.h"
#include "platform/core/Engine.h"
#include "platform/input/Joystick.h"
#include "platform/physics/CharacterMover.h"
#include "platform/physics/PhysicsWorld.h"

void PlayerController::Describe(TypeBuilder<PlayerController>& t) {
  t.Field("_gravityMultyplier", &PlayerController::_gravityMultyplier)
      .Field("_speed", &PlayerController::_speed)
      .Field("_groundCheck", &PlayerController::_groundCheck)
      .Field("_groundDistance", &PlayerController::_groundDistance)
      .Field("_groundMask", &PlayerController::_groundMask)
      .Field("_animator", &PlayerController::_animator)
      .Field("_gravityVelocity", &PlayerController::_gravityVelocity)
      .Field("isFail", &PlayerController::isFail)
      .Field("isLose", &PlayerController::isLose)
      .Field("isWin", &PlayerController::isWin)
      .Field("isDrop", &PlayerController::isDrop);
}

void PlayerController::Start() {
  Init();
  // The stick must exist before the first press, or the press that starts play would be missed.
  Joystick::Of(GetEngine());
}

void PlayerController::Init() {
  LookUpMover();
}

void PlayerController::FixedUpdate() {
  if (!UIManager::Instance->isStart || isFail || isLose || isWin) return;
  const float dt = GetEngine().time.fixedDeltaTime;
  Joystick& joystick = Joystick::Of(GetEngine());
  const float h = joystick.Horizontal();
  const float v = joystick.Vertical();

  // World axes, the joystick vector as it comes (not normalised).
  const Vector3 step = (Vector3::Forward() * v + Vector3::Right() * h) * _speed * dt;
  MoveBy(step);
  if (Animator* a = _animator.Get()) a->SetFloat("Speed", std::max(std::fabs(h), std::fabs(v)));
  if (step.SqrMagnitude() > 0.0f) transform->LookAt(transform->GetPosition() + step);

  if (Grounded() && _gravityVelocity.y < 0.0f) _gravityVelocity.y = kGroundedFallSpeed;
  _gravityVelocity += Vector3::Up() * _gravityMultyplier * dt;
  // The velocity itself is the displacement of this step (not velocity * dt): on the ground it
  // presses the character firmly onto the floor, off it the fall grows by 9.81 * dt per step.
  MoveBy(_gravityVelocity);
}

bool PlayerController::Grounded() const {
  PhysicsWorld* world = GetEngine().GetSystem<PhysicsWorld>();
  if (!world) return false;
  const Vector3 centre = _groundCheck ? _groundCheck->GetPosition() : transform->GetPosition();
  return world->CheckSphere(centre, _groundDistance, static_cast<uint32_t>(_groundMask));
}

void PlayerController::Win() {
  MarkWon();
  MatchEvents::Raise(GetEngine(), MatchEvent::Kind::Win, gameObject);
  EffectsManager::Instance->SpawnWin(transform->GetPosition());
  StartCoroutine(UIManager::Instance->Win());
}

void PlayerController::Lose() {
  MarkOut();
  MatchEvents::Raise(GetEngine(), MatchEvent::Kind::Lose, gameObject);
  if (PlayerInventory* inventory = GetComponent<PlayerInventory>()) inventory->Lose();
}

void PlayerController::LookUpMover() {
  _controller = GetComponent<CharacterMover>();
}

void PlayerController::MoveBy(Vector3 motion) {
  if (CharacterMover* mover = _controller.Get()) mover->Move(motion);
}
