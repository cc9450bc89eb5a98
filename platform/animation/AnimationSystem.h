#pragma once
#include <vector>

#include "platform/core/EngineSystem.h"
#include "platform/core/Object.h"

class Animator;
class Engine;

/// Advances every enabled Animator once per frame, after the Update hooks, by the frame's game time.
class AnimationSystem : public EngineSystem {
 public:
  /// The engine's animation system, added on first use.
  static AnimationSystem& Of(Engine& engine);

  void Frame(Engine& engine, float dt) override;

  // Used by Animator.
  void Add(Animator& animator);
  void Remove(Animator& animator);
  int Count() const { return static_cast<int>(animators.size()); }

 private:
  std::vector<Ref<Animator>> animators;
  std::vector<Ref<Animator>> frameScratch;  // Frame's copy of the list, kept for its storage
};
