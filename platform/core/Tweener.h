#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Quaternion.h"
#include "platform/core/SmallFunction.h"
#include "platform/core/Vector3.h"

class Transform;

enum class Ease { Linear, OutQuad, InQuad, InOutQuad, OutBack, OutCubic };

/// Options shared by every tween: `Tweens().Move(t, to, 1.0f, {.delay = 0.3f, .id = "Scores"})`.
struct TweenOptions {
  float delay = 0;                   ///< wait before the tween starts [s]
  bool unscaled = false;             ///< runs on unscaled time (ignores the time scale)
  std::string id;                    ///< tag for Kill(id)
  SmallFunction<void()> onComplete;  ///< called on the main loop when the tween ends normally
  Ease ease = Ease::OutQuad;
};

/// The tweening library: animations of a transform's position, rotation or scale over time, plus
/// delayed calls. A tween starts counting in the frame after the one that makes it, so a tween of
/// duration d (or a call after d) lands d after it was made. The start value is read when the tween
/// starts (after its delay). A tween whose target is destroyed ends silently (no completion call).
class Tweener {
 public:
  enum class Kind { Move, MoveLocal, MoveY, LocalRotate, Scale, Call };

  Tweener() { tweens.reserve(1024); }  // a round's end moves every piece it shows at once

  uint64_t Move(Transform* target, Vector3 worldTo, float duration, TweenOptions options = {});
  uint64_t MoveLocal(Transform* target, Vector3 localTo, float duration, TweenOptions options = {});
  /// World height only; x and z untouched.
  uint64_t MoveY(Transform* target, float worldY, float duration, TweenOptions options = {});
  /// Local rotation to Euler angles [degrees], the shortest way.
  uint64_t LocalRotate(Transform* target, Vector3 localEulerTo, float duration, TweenOptions options = {});
  uint64_t Scale(Transform* target, Vector3 localScaleTo, float duration, TweenOptions options = {});
  /// Calls `fn` after `delay` seconds (options.unscaled for unscaled time). With an owner, the call
  /// is dropped if the owner is destroyed first.
  uint64_t DelayedCall(float delay, SmallFunction<void()> fn, bool unscaled = false,
                       const Object* owner = nullptr);

  /// Ends every tween with this id without completion calls; returns how many.
  int Kill(const std::string& id);
  void Kill(uint64_t handle);
  void Clear();
  int Count() const;

  /// Marks the start of a frame: tweens made from here on wait for the next one. Called by the
  /// engine before any of the frame's work.
  void BeginFrame() { ++frame; }
  /// Advances every tween made before this frame; called once per frame by the engine.
  void Tick(float deltaTime, float unscaledDeltaTime);

  static float Evaluate(Ease ease, float t);

 private:
  struct Tween {
    uint64_t handle;
    Kind kind;
    Ref<Transform> target;
    bool hasTarget;
    std::weak_ptr<Object*> ownerToken;
    bool hasOwner;
    Vector3 to;
    Quaternion toRotation;
    Vector3 fromVec;
    Quaternion fromRotation;
    float duration;
    float elapsed = 0;
    uint64_t madeInFrame = 0;
    bool started = false;
    bool dead = false;
    TweenOptions options;
    SmallFunction<void()> call;
  };
  uint64_t Add(Tween t);
  void Apply(Tween& t, float eased);
  void Begin(Tween& t);

  std::vector<Tween> tweens;
  uint64_t nextHandle = 0;
  uint64_t frame = 0;
  int ticking = 0;
};
