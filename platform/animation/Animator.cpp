#include "platform/animation/Animator.h"

#include <algorithm>
#include <cmath>

#include "platform/animation/AnimationSystem.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace {
const std::string kNoState;
// Shortest clip the player steps through; guards against a zero length looping forever [s].
constexpr float kMinLength = 1e-3f;
// Clip ends handled in one Advance before the rest of the time is dropped.
constexpr int kMaxEndsPerAdvance = 16;
}  // namespace

void Animator::Awake() {
  Bind();
}

void Animator::OnEnable() {
  AnimationSystem::Of(GetEngine()).Add(*this);
}

void Animator::OnDisable() {
  if (AnimationSystem* s = GetEngine().GetSystem<AnimationSystem>()) s->Remove(*this);
}

void Animator::Bind() {
  if (bound == controller.get()) return;
  bound = controller.get();
  floats.clear();
  triggers.clear();
  current = -1;
  stateTime = 0.0f;
  clipTime = 0.0f;
  if (!bound) return;
  for (const std::string& problem : bound->Validate()) Log::Warning(problem);
  for (const auto& p : bound->parameters)
    if (p.kind == "Float") floats[p.name] = p.defaultValue;
  current = bound->EntryState();
}

void Animator::SetFloat(const std::string& name, float value) {
  Bind();
  floats[name] = std::isfinite(value) ? value : 0.0f;
}

float Animator::GetFloat(const std::string& name) const {
  auto it = floats.find(name);
  return it == floats.end() ? 0.0f : it->second;
}

void Animator::SetTrigger(const std::string& name) {
  Bind();
  triggers.insert(name);
  triggerHistory.push_back(name);
}

void Animator::ResetTrigger(const std::string& name) {
  triggers.erase(name);
}

bool Animator::IsTriggerSet(const std::string& name) const {
  return triggers.count(name) > 0;
}

const std::string& Animator::CurrentStateName() const {
  if (!bound || current < 0) return kNoState;
  return bound->states[static_cast<size_t>(current)].name;
}

float Animator::NormalizedTime() const {
  if (!bound || current < 0) return 0.0f;
  return stateTime / std::max(bound->states[static_cast<size_t>(current)].length, kMinLength);
}

bool Animator::Play(const std::string& stateName) {
  Bind();
  if (!bound) return false;
  int i = bound->FindState(stateName);
  if (i < 0) return false;
  Enter(i);
  return true;
}

void Animator::Enter(int state) {
  current = state;
  stateTime = 0.0f;
  clipTime = 0.0f;
}

bool Animator::ConditionsHold(const AnimatorTransition& t) const {
  for (const auto& c : t.conditions) {
    float v = GetFloat(c.parameter);
    if (c.mode == "Greater" ? !(v > c.threshold) : !(v < c.threshold)) return false;
  }
  return true;
}

// Takes the first transition out of the current state that fires now: at a clip end the
// transitions marked onEnd are candidates, otherwise the others. A trigger it needs is consumed.
bool Animator::TakeTransition(bool clipEnded) {
  const std::string& here = CurrentStateName();
  for (const auto& t : bound->transitions) {
    if (t.onEnd != clipEnded) continue;
    // The cheap checks first: most transitions leave other states or wait for a trigger.
    bool fromHere = false;
    bool fromAny = false;
    for (const auto& f : t.from) {
      if (f == here)
        fromHere = true;
      else if (f == "Any")
        fromAny = true;
    }
    if (!fromHere && !fromAny) continue;
    if (!t.trigger.empty() && !IsTriggerSet(t.trigger)) continue;
    const int to = bound->FindState(t.to);
    if (to < 0) continue;
    if (!fromHere && to == current) continue;  // "Any" never re-enters the current state
    if (!ConditionsHold(t)) continue;
    if (!t.trigger.empty()) triggers.erase(t.trigger);
    Enter(to);
    return true;
  }
  return false;
}

// Calls the events whose times lie in (from, to] of the current clip; an event at 0 fires when
// the clip starts.
void Animator::FireEvents(float from, float to) {
  const AnimatorState& s = bound->states[static_cast<size_t>(current)];
  if (s.events.empty()) return;
  std::vector<const AnimationClipEvent*> due;
  for (const auto& e : s.events)
    if ((e.time > from || (from == 0.0f && e.time == 0.0f)) && e.time <= to) due.push_back(&e);
  std::stable_sort(due.begin(), due.end(), [](auto* a, auto* b) { return a->time < b->time; });
  Ref<Animator> alive(this);
  const int stateBefore = current;
  const AnimatorController* controllerBefore = bound;
  for (const AnimationClipEvent* e : due) {
    SendMessage(*gameObject, e->function);
    // A receiver may disable or re-target this animator; the rest of the clip's events are moot then.
    if (!alive || !IsEnabled() || bound != controllerBefore || current != stateBefore) return;
  }
}

void Animator::Advance(float dt) {
  Bind();
  if (!bound || current < 0 || !(dt > 0.0f) || !std::isfinite(dt)) return;
  Ref<Animator> alive(this);
  if (!TakeTransition(false) && AtHeldEnd()) TakeTransition(true);
  float remaining = dt * (std::isfinite(speed) ? std::max(speed, 0.0f) : 0.0f);
  for (int ends = 0; remaining > 0.0f && ends < kMaxEndsPerAdvance; ++ends) {
    const AnimatorState& s = bound->states[static_cast<size_t>(current)];
    const float length = std::max(s.length, kMinLength);
    const float rate = std::isfinite(s.speed) ? std::max(s.speed, 0.0f) : 0.0f;
    if (rate == 0.0f) return;
    if (AtHeldEnd()) {
      // A clip that holds its last frame: time runs on, nothing fires.
      stateTime += remaining * rate;
      return;
    }
    const float toEnd = (length - clipTime) / rate;  // [s] of animator time
    if (remaining < toEnd) {
      const float from = clipTime;
      clipTime += remaining * rate;
      stateTime += remaining * rate;
      FireEvents(from, clipTime);
      return;
    }
    // The clip reaches its end within this step.
    const float from = clipTime;
    const int before = current;
    clipTime = length;
    stateTime += length - from;
    remaining -= toEnd;
    FireEvents(from, length);
    if (!alive || !bound || current != before) return;
    if (TakeTransition(true)) continue;  // the new state gets the rest of the time
    if (!s.loop) {
      stateTime += remaining * rate;
      return;
    }
    clipTime = 0.0f;  // next cycle
  }
}

bool Animator::AtHeldEnd() const {
  const AnimatorState& s = bound->states[static_cast<size_t>(current)];
  return !s.loop && clipTime >= std::max(s.length, kMinLength);
}
