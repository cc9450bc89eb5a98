#include "game/building/AnimationObject.h"

#include "platform/core/Engine.h"
#include "platform/core/Transform.h"
#include "platform/physics/Collider.h"

void AnimationObject::Describe(TypeBuilder<AnimationObject>& t) {
  t.Field("fx", &AnimationObject::fx)
      .Field("isRocket", &AnimationObject::isRocket)
      .Field("isLighthouse", &AnimationObject::isLighthouse)
      .Field("isPhone", &AnimationObject::isPhone)
      .Field("isMoai", &AnimationObject::isMoai)
      .Field("animator", &AnimationObject::animator)
      .Method("ActivateAnimation", &AnimationObject::ActivateAnimation)
      .Method("AnimationRocket", &AnimationObject::AnimationRocket);
}

void AnimationObject::ActivateAnimation() {
  for (auto& obj : fx)
    if (obj) obj->SetActive(true);
  if (isRocket) AnimationRocket();
  if (isLighthouse) AnimationLighthouse();
  if (isMoai) AnimationMoai();
  if (isPhone) AnimationPhone();
}

void AnimationObject::AnimationRocket() {
  // The lifted landmark is scenery: its blocks are inert triggers that nothing listens to once the
  // match is decided, and moving each one's box through the physics every step would cost more
  // than the rest of the show.
  std::vector<Collider*> colliders;
  gameObject->GetComponentsInChildren(colliders);
  for (Collider* c : colliders) c->SetEnabled(false);
  GetEngine().tweens.MoveY(transform, transform->GetPosition().y + kRocketLift, kRocketLiftTime);
}

void AnimationObject::AnimationPhone() {
  if (animator) animator->SetEnabled(true);
}

void AnimationObject::AnimationMoai() {
  if (animator) animator->SetEnabled(true);
}

// The lighthouse's beam is one of its effect objects; the show adds nothing else.
void AnimationObject::AnimationLighthouse() {}
