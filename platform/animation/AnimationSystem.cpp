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
  KeepFrameList();
  animators.emplace_back(&animator);
}

void AnimationSystem::Remove(Animator& animator) {
  KeepFrameList();
  std::erase_if(animators, [&](const Ref<Animator>& a) { return !a || a.Get() == &animator; });
}

void AnimationSystem::KeepFrameList() {
  if (!walking || walkingCopy) return;
  frameList.assign(animators.begin(), animators.end());
  walkingCopy = true;
}

// Advances the animators listed when the frame starts: clip events may enable, disable or
// destroy animators, which changes the list only for the next frame.
void AnimationSystem::Frame(Engine&, float dt) {
  if (walking) {
    // A clip event stepped the engine: this walk takes a copy of its own.
    KeepFrameList();
    const std::vector<Ref<Animator>> now(animators.begin(), animators.end());
    for (auto& a : now)
      if (Animator* anim = a.Get(); anim && anim->IsActiveAndEnabled()) anim->Advance(dt);
  } else {
    walking = true;
    walkingCopy = false;
    const size_t count = animators.size();
    for (size_t i = 0; i < count; ++i) {
      Animator* anim = (walkingCopy ? frameList[i] : animators[i]).Get();
      if (anim && anim->IsActiveAndEnabled()) anim->Advance(dt);
    }
    walking = false;
    walkingCopy = false;
    frameList.clear();
  }
  KeepFrameList();
  std::erase_if(animators, [](const Ref<Animator>& a) { return !a; });
}
