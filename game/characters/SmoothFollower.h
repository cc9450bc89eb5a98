#pragma once
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"
#include "platform/core/Vector3.h"

/// Keeps its object at a fixed offset from a target, moving at most `_smoothDelta` per frame
/// (a distance per frame, not scaled by time). The rotation is never changed.
class SmoothFollower : public Component {
  BY_COMPONENT("SmoothFollower")

 public:
  float _smoothDelta = 0.05f;  ///< [units per frame]
  Ref<Transform> _target;
  Vector3 _offset;             ///< follower minus target, measured before the first frame
  Vector3 _targetPosition;     ///< where the follower wants to be this frame

  void Start() override;
  void LateUpdate() override;

  static void Describe(TypeBuilder<SmoothFollower>& t);
};
