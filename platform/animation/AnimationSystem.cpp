/*
 * Keeps the list of animators that joined in OnEnable and have not left in OnDisable, and steps
 * them from a copy so the list may change meanwhile.
 */
#include "platform/animation/AnimationSystem.h"

#include <algorithm>
#include <memory>

#include "platform/animation/Animator.h"
#include "platform/core/Engine.h"

AnimationSystem& AnimationSystem::Of(Engine& engine) {
  if (AnimationSystem* s = engine.GetSystem<AnimationSystem>()) return *s;
  return *engine.AddSystem(std::make_unique<AnimationSystem>());
}

void AnimationSystem::Add(Animator& animator) {
  for (auto& a : animators)
    if (a.Get() == &animator) return;
  animators.emplace_back(&animator);
}

void AnimationSystem::Remove(Animator& animator) {
  std::erase_if(animators, [&](const Ref<Animator>& a) { return !a || a.Get() == &animator; });
}

void AnimationSystem::Frame(Engine&, float dt) {
  // Copy: clip events may enable, disable or destroy animators. The copy's storage is reused.
  std::vector<Ref<Animator>> now;
  now.swap(frameScratch);
  // An animator added by a clip event is not in this copy, so it first advances next frame.
  now.assign(animators.begin(), animators.end());
  for (auto& a : now)
    if (Animator* anim = a.Get(); anim && anim->IsActiveAndEnabled()) anim->Advance(dt);
  // Emptied before the swap back, so only capacity is kept between frames.
  now.clear();
  frameScratch.swap(now);
  std::erase_if(animators, [](const Ref<Animator>& a) { return !a; });
}
