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
  void KeepFrameList();

  std::vector<Ref<Animator>> animators;
  // Frame walks the list itself; the first change while it walks copies the list as it was into
  // frameList, and the walk goes on over that copy (kept for its storage).
  std::vector<Ref<Animator>> frameList;
  bool walking = false;
  bool walkingCopy = false;
};
