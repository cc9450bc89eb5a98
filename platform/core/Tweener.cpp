/*
 * Runs timed changes of transforms and delayed calls from one vector of tweens. The factory
 * methods fill in a tween and hand it to Add, which gives it a handle. Tick then advances the
 * entries, takes the start value through Begin once the delay has passed, writes eased values
 * through Apply and runs the callbacks at the end. Killing just marks a tween dead; entries leave
 * the vector when no Tick is indexing into it, because callbacks may add, kill or clear tweens.
 */
#include "platform/core/Tweener.h"

#include <algorithm>

#include "platform/core/Mathf.h"
#include "platform/core/Transform.h"

float Tweener::Evaluate(Ease ease, float t) {
  t = Mathf::Clamp01(t);
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::OutQuad:
      return t * (2.0f - t);
    case Ease::InQuad:
      return t * t;
    case Ease::InOutQuad:
      return t < 0.5f ? 2.0f * t * t : -1.0f + (4.0f - 2.0f * t) * t;
    case Ease::OutCubic: {
      float u = t - 1.0f;
      return u * u * u + 1.0f;
    }
    // Overshoots before settling: t = 0.5 gives u = -0.5 and 1 - 0.338 + 0.425, about 1.088.
    // LerpUnclamped in Apply carries that past the end value.
    case Ease::OutBack: {
      const float c1 = 1.70158f, c3 = c1 + 1.0f;
      float u = t - 1.0f;
      return 1.0f + c3 * u * u * u + c1 * u * u;
    }
  }
  return t;
}

uint64_t Tweener::Add(Tween t) {
  t.handle = ++nextHandle;
  t.madeInFrame = frame;
  tweens.push_back(std::move(t));
  return nextHandle;
}

namespace {
template <class TweenT>
TweenT MakeTween(Tweener::Kind kind, Transform* target, float duration, TweenOptions options) {
  TweenT t{};
  t.kind = kind;
  t.target = Ref<Transform>(target);
  // Tells a tween whose target has gone from a delayed call, which never had one: Tick ends the
  // first and still runs the second.
  t.hasTarget = true;
  t.hasOwner = false;
  t.duration = std::max(0.0f, duration);
  t.options = std::move(options);
  return t;
}
}  // namespace

uint64_t Tweener::Move(Transform* target, Vector3 worldTo, float duration, TweenOptions options) {
  Tween t = MakeTween<Tween>(Kind::Move, target, duration, std::move(options));
  t.to = worldTo;
  return Add(std::move(t));
}

uint64_t Tweener::MoveLocal(Transform* target, Vector3 localTo, float duration, TweenOptions options) {
  Tween t = MakeTween<Tween>(Kind::MoveLocal, target, duration, std::move(options));
  t.to = localTo;
  return Add(std::move(t));
}

uint64_t Tweener::MoveY(Transform* target, float worldY, float duration, TweenOptions options) {
  Tween t = MakeTween<Tween>(Kind::MoveY, target, duration, std::move(options));
  t.to = {0, worldY, 0};
  return Add(std::move(t));
}

uint64_t Tweener::LocalRotate(Transform* target, Vector3 localEulerTo, float duration, TweenOptions options) {
  Tween t = MakeTween<Tween>(Kind::LocalRotate, target, duration, std::move(options));
  t.toRotation = Quaternion::Euler(localEulerTo);
  return Add(std::move(t));
}

uint64_t Tweener::Scale(Transform* target, Vector3 localScaleTo, float duration, TweenOptions options) {
  Tween t = MakeTween<Tween>(Kind::Scale, target, duration, std::move(options));
  t.to = localScaleTo;
  return Add(std::move(t));
}

// With a duration of 0 the call finishes in the first tick that reaches the delay. The owner's
// token lets Tick drop the call if the owner dies first.
uint64_t Tweener::DelayedCall(float delay, SmallFunction<void()> fn, bool unscaled, const Object* owner) {
  Tween t{};
  t.kind = Kind::Call;
  t.hasTarget = false;
  t.hasOwner = owner != nullptr;
  if (owner) t.ownerToken = owner->Token();
  t.duration = 0;
  t.options.delay = std::max(0.0f, delay);
  t.options.unscaled = unscaled;
  t.call = std::move(fn);
  return Add(std::move(t));
}

// An empty id matches nothing, so tweens without an id are left alone. Killed tweens do not run
// onComplete.
int Tweener::Kill(const std::string& id) {
  int n = 0;
  for (auto& t : tweens)
    if (!t.dead && !id.empty() && t.options.id == id) {
      t.dead = true;
      ++n;
    }
  return n;
}

void Tweener::Kill(uint64_t handle) {
  for (auto& t : tweens)
    if (t.handle == handle) t.dead = true;
}

void Tweener::Clear() {
  for (auto& t : tweens) t.dead = true;
  // When a callback clears during Tick, the vector must keep its entries; the erase at the end of
  // Tick removes them.
  if (ticking == 0) tweens.clear();
}

int Tweener::Count() const {
  return static_cast<int>(
      std::count_if(tweens.begin(), tweens.end(), [](const Tween& t) { return !t.dead; }));
}

// Runs when the delay is over, so the tween starts from wherever the target is by then.
void Tweener::Begin(Tween& t) {
  Transform* tr = t.target.Get();
  t.started = true;
  if (!tr) return;
  switch (t.kind) {
    case Kind::Move:
      t.fromVec = tr->GetPosition();
      break;
    case Kind::MoveLocal:
      t.fromVec = tr->GetLocalPosition();
      break;
    case Kind::MoveY:
      t.fromVec = tr->GetPosition();
      break;
    case Kind::LocalRotate:
      t.fromRotation = tr->GetLocalRotation();
      break;
    case Kind::Scale:
      t.fromVec = tr->GetLocalScale();
      break;
    case Kind::Call:
      break;
  }
}

void Tweener::Apply(Tween& t, float e) {
  Transform* tr = t.target.Get();
  if (!tr) return;
  switch (t.kind) {
    case Kind::Move:
      tr->SetPosition(Vector3::LerpUnclamped(t.fromVec, t.to, e));
      break;
    case Kind::MoveLocal:
      tr->SetLocalPosition(Vector3::LerpUnclamped(t.fromVec, t.to, e));
      break;
    case Kind::MoveY: {
      // Reads the position afresh and replaces y alone, so x and z can be driven by something else
      // meanwhile.
      Vector3 p = tr->GetPosition();
      p.y = t.fromVec.y + (t.to.y - t.fromVec.y) * e;
      tr->SetPosition(p);
      break;
    }
    case Kind::LocalRotate:
      tr->SetLocalRotation(Quaternion::Slerp(t.fromRotation, t.toRotation, e));
      break;
    case Kind::Scale:
      tr->SetLocalScale(Vector3::LerpUnclamped(t.fromVec, t.to, e));
      break;
    case Kind::Call:
      break;
  }
}

void Tweener::Tick(float deltaTime, float unscaledDeltaTime) {
  ++ticking;
  size_t n = tweens.size();  // tweens added by callbacks start next frame
  for (size_t i = 0; i < n; ++i) {
    Tween& t = tweens[i];
    if (t.dead) continue;
    // This frame's time passed before the tween was made (in the frame's update).
    if (t.madeInFrame == frame) continue;
    if ((t.hasTarget && !t.target) || (t.hasOwner && t.ownerToken.expired())) {
      t.dead = true;  // target gone: end silently
      continue;
    }
    t.elapsed += t.options.unscaled ? unscaledDeltaTime : deltaTime;
    if (t.elapsed + 1e-6f < t.options.delay) continue;
    if (!t.started) Begin(tweens[i]);
    // With delay 0.5 and duration 1, elapsed 0.75 gives p = 0.25; time past the delay already
    // counts towards the motion.
    float p =
        tweens[i].duration <= 0 ? 1.0f : (tweens[i].elapsed - tweens[i].options.delay) / tweens[i].duration;
    if (p < 1.0f - 1e-6f) {
      Apply(tweens[i], Evaluate(tweens[i].options.ease, p));
      continue;
    }
    Apply(tweens[i], 1.0f);
    // Marked before the callbacks run, so a Tick called from one of them skips this tween.
    tweens[i].dead = true;
    // Move the callbacks out: they may add tweens (growing the vector).
    auto done = std::move(tweens[i].options.onComplete);
    auto call = std::move(tweens[i].call);
    if (call) call();
    if (done) done();
  }
  --ticking;
  // Erasing in a nested Tick would shift the entries that the outer one is still indexing.
  if (ticking == 0) std::erase_if(tweens, [](const Tween& t) { return t.dead; });
}
