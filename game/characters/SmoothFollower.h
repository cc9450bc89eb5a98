#pragma once
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"
#include "platform/core/Vector3.h"

/// Keeps its object at a fixed offset from a target, moving at most `_smoothDelta` per 1/60 s
/// frame, in proportion for longer or shorter frames. The rotation is never changed.
class SmoothFollower : public Component {
  BY_COMPONENT("SmoothFollower")

 public:
  static constexpr float kReferenceFrame = 1.0f / 60.0f;  ///< the frame `_smoothDelta` is set for [s]
  float _smoothDelta = 0.05f;                             ///< [units per 1/60 s]
  Ref<Transform> _target;
  Vector3 _offset;          ///< follower minus target, measured before the first frame
  Vector3 _targetPosition;  ///< where the follower wants to be this frame

  void Start() override;
  void LateUpdate() override;

  static void Describe(TypeBuilder<SmoothFollower>& t);
};
