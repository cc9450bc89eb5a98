#include "game/characters/SmoothFollower.h"

#include "platform/core/Transform.h"

void SmoothFollower::Describe(TypeBuilder<SmoothFollower>& t) {
  t.Field("_smoothDelta", &SmoothFollower::_smoothDelta)
      .Field("_target", &SmoothFollower::_target)
      .Field("_offset", &SmoothFollower::_offset)
      .Field("_targetPosition", &SmoothFollower::_targetPosition);
}

void SmoothFollower::Start() {
  if (Transform* t = _target.Get()) _offset = transform->GetPosition() - t->GetPosition();
}

void SmoothFollower::LateUpdate() {
  Transform* t = _target.Get();
  if (!t) return;
  _targetPosition = t->GetPosition() + _offset;
  transform->SetPosition(Vector3::MoveTowards(transform->GetPosition(), _targetPosition, _smoothDelta));
}
