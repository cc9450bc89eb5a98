#include "game/characters/SmoothFollower.h"

#include "platform/core/Engine.h"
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
  // The step is set for 60 frames a second; slower frames move further so the view keeps up.
  const float step = _smoothDelta * (GetEngine().time.deltaTime / kReferenceFrame);
  transform->SetPosition(Vector3::MoveTowards(transform->GetPosition(), _targetPosition, step));
}
