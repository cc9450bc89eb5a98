#pragma once
#include <vector>

#include "platform/animation/Animator.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Object.h"
#include "platform/core/Reflection.h"

/// The closing show of a finished landmark: shows its effect objects and, by kind, lifts it
/// (rocket) or starts its animation controller (phone, moai).
class AnimationObject : public Component {
  BY_COMPONENT("AnimationObject")

 public:
  std::vector<Ref<GameObject>> fx;  ///< effect objects the show makes visible (hidden at start)
  bool isRocket = false;
  bool isLighthouse = false;
  bool isPhone = false;
  bool isMoai = false;
  Ref<Animator> animator;  ///< the landmark's animation controller (disabled at start)

  /// The landmark show.
  void ActivateAnimation();
  /// Lifts the object 20 units over 3 s; its colliders leave the physics (it is scenery now).
  void AnimationRocket();

  static constexpr float kRocketLift = 20.0f;     ///< [units]
  static constexpr float kRocketLiftTime = 3.0f;  ///< [s]

  static void Describe(TypeBuilder<AnimationObject>& t);

 private:
  void AnimationPhone();
  void AnimationMoai();
  void AnimationLighthouse();
};
