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
  triggerHistory.reserve(16);  // a character's falls, get-ups and its end
}

void Animator::OnEnable() {
  AnimationSystem::Of(GetEngine()).Add(*this);
}

void Animator::OnDisable() {
  if (AnimationSystem* s = GetEngine().GetSystem<AnimationSystem>()) s->Remove(*this);
}

void Animator::Rebind() {
  if (controller.get() == bound.get()) {
    Resolve(true);  // edited in place
    return;
  }
  bound = controller;
  Resolve(false);
}

// Builds the tables for `bound`. A new controller starts from its entry state with its declared
// values; one edited in place keeps the state (while it still exists), times, values and triggers.
void Animator::Resolve(bool keepPlace) {
  ++resolves;
  std::vector<std::string> keptFloatNames, keptTriggers;
  std::vector<float> keptFloats;
  if (keepPlace) {
    keptFloatNames.swap(floatNames);
    keptFloats.swap(floatValues);
    for (size_t i = 0; i < triggerNames.size(); ++i)
      if (triggerSet[i]) keptTriggers.push_back(triggerNames[i]);
  } else {
    current = -1;
    stateTime = 0.0f;
    clipTime = 0.0f;
  }
  floatNames.clear();
  floatValues.clear();
  triggerNames.clear();
  triggerSet.clear();
  setTriggers = 0;
  conditions.clear();
  exits.clear();
  exitStart.clear();
  untriggered.clear();
  untriggeredStart.clear();
  eventOrder.clear();
  eventStart.clear();
  const AnimatorController* c = bound.get();
  if (!c) return;
  boundRevision = c->Revision();
  boundStates = c->states.size();
  boundTransitions = c->transitions.size();
  boundParameters = c->parameters.size();
  for (const std::string& problem : c->Validate()) Log::Warning(problem);

  for (const auto& p : c->parameters) {
    if (p.kind == "Float") {
      const int slot = FloatSlot(p.name);
      if (slot < 0)
        AddFloat(p.name, p.defaultValue);
      else
        floatValues[static_cast<size_t>(slot)] = p.defaultValue;  // a repeated name: the last counts
    } else if (p.kind == "Trigger" && TriggerSlot(p.name) < 0) {
      AddTrigger(p.name);
    }
  }
  for (size_t i = 0; i < keptFloatNames.size(); ++i) {
    const int slot = FloatSlot(keptFloatNames[i]);
    if (slot < 0)
      AddFloat(keptFloatNames[i], keptFloats[i]);
    else
      floatValues[static_cast<size_t>(slot)] = keptFloats[i];
  }
  for (const std::string& name : keptTriggers) {
    const int slot = TriggerSlot(name);
    Raise(slot < 0 ? AddTrigger(name) : slot);
  }

  // Every transition resolved once; a condition on a float nobody declared reads a slot at 0, as
  // GetFloat reads an unknown name, until SetFloat gives it a value.
  std::vector<Exit> resolved;
  resolved.reserve(c->transitions.size());
  for (const auto& t : c->transitions) {
    Exit e{c->FindState(t.to), -1, static_cast<int>(conditions.size()),
           static_cast<int>(t.conditions.size())};
    if (!t.trigger.empty()) {
      e.trigger = TriggerSlot(t.trigger);
      if (e.trigger < 0) e.trigger = AddTrigger(t.trigger);
    }
    for (const auto& cond : t.conditions) {
      int slot = FloatSlot(cond.parameter);
      if (slot < 0) slot = AddFloat(cond.parameter, 0.0f);
      conditions.push_back({slot, cond.mode == "Greater", cond.threshold});
    }
    resolved.push_back(e);
  }

  // Per state and kind of check, the transitions out of it in file order. A transition counts as
  // leaving a state its `from` names; "Any" adds every other state but its target (it never
  // re-enters the current state); one to an unknown state is never taken.
  const size_t stateCount = c->states.size();
  exitStart.reserve(2 * stateCount + 1);
  untriggeredStart.reserve(2 * stateCount + 1);
  for (size_t s = 0; s < stateCount; ++s) {
    const std::string& here = c->states[s].name;
    for (const bool atEnd : {false, true}) {
      exitStart.push_back(static_cast<int>(exits.size()));
      untriggeredStart.push_back(static_cast<int>(untriggered.size()));
      for (size_t i = 0; i < c->transitions.size(); ++i) {
        const AnimatorTransition& t = c->transitions[i];
        const Exit& e = resolved[i];
        if (t.onEnd != atEnd || e.to < 0) continue;
        const bool fromHere = std::find(t.from.begin(), t.from.end(), here) != t.from.end();
        const bool fromAny = std::find(t.from.begin(), t.from.end(), "Any") != t.from.end();
        if (!fromHere && !(fromAny && e.to != static_cast<int>(s))) continue;
        exits.push_back(e);
        if (e.trigger < 0) untriggered.push_back(e);
      }
    }
  }
  exitStart.push_back(static_cast<int>(exits.size()));
  untriggeredStart.push_back(static_cast<int>(untriggered.size()));

  // Per state, its events in time order (ties in file order); one at no time never fires.
  eventStart.reserve(stateCount + 1);
  for (const auto& s : c->states) {
    eventStart.push_back(static_cast<int>(eventOrder.size()));
    for (size_t i = 0; i < s.events.size(); ++i)
      if (!std::isnan(s.events[i].time)) eventOrder.push_back(static_cast<int>(i));
    std::stable_sort(eventOrder.begin() + eventStart.back(), eventOrder.end(), [&](int a, int b) {
      return s.events[static_cast<size_t>(a)].time < s.events[static_cast<size_t>(b)].time;
    });
  }
  eventStart.push_back(static_cast<int>(eventOrder.size()));

  if (!keepPlace || current >= static_cast<int>(stateCount)) {
    current = c->EntryState();
    stateTime = 0.0f;
    clipTime = 0.0f;
  }
}

int Animator::FloatSlot(const std::string& name) const {
  for (size_t i = 0; i < floatNames.size(); ++i)
    if (floatNames[i] == name) return static_cast<int>(i);
  return -1;
}

int Animator::TriggerSlot(const std::string& name) const {
  for (size_t i = 0; i < triggerNames.size(); ++i)
    if (triggerNames[i] == name) return static_cast<int>(i);
  return -1;
}

int Animator::AddFloat(const std::string& name, float value) {
  floatNames.push_back(name);
  floatValues.push_back(value);
  return static_cast<int>(floatNames.size()) - 1;
}

void Animator::Raise(int slot) {
  char& set = triggerSet[static_cast<size_t>(slot)];
  if (!set) ++setTriggers;
  set = 1;
}

void Animator::Lower(int slot) {
  char& set = triggerSet[static_cast<size_t>(slot)];
  if (set) --setTriggers;
  set = 0;
}

int Animator::AddTrigger(const std::string& name) {
  triggerNames.push_back(name);
  triggerSet.push_back(0);
  return static_cast<int>(triggerNames.size()) - 1;
}

void Animator::SetFloat(const std::string& name, float value) {
  Bind();
  const float v = std::isfinite(value) ? value : 0.0f;
  const int slot = FloatSlot(name);
  if (slot < 0)
    AddFloat(name, v);
  else
    floatValues[static_cast<size_t>(slot)] = v;
}

float Animator::GetFloat(const std::string& name) const {
  const int slot = FloatSlot(name);
  return slot < 0 ? 0.0f : floatValues[static_cast<size_t>(slot)];
}

void Animator::SetTrigger(const std::string& name) {
  Bind();
  const int slot = TriggerSlot(name);
  Raise(slot < 0 ? AddTrigger(name) : slot);
  triggerHistory.push_back(name);
}

void Animator::ResetTrigger(const std::string& name) {
  if (const int slot = TriggerSlot(name); slot >= 0) Lower(slot);
}

bool Animator::IsTriggerSet(const std::string& name) const {
  const int slot = TriggerSlot(name);
  return slot >= 0 && triggerSet[static_cast<size_t>(slot)];
}

const std::string& Animator::CurrentStateName() const {
  if (!bound || current < 0 || static_cast<size_t>(current) >= bound->states.size()) return kNoState;
  return bound->states[static_cast<size_t>(current)].name;
}

float Animator::NormalizedTime() const {
  if (!bound || current < 0 || static_cast<size_t>(current) >= bound->states.size()) return 0.0f;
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

bool Animator::ConditionsHold(const Exit& t) const {
  for (int i = t.firstCondition; i < t.firstCondition + t.conditionCount; ++i) {
    const Condition& c = conditions[static_cast<size_t>(i)];
    const float v = floatValues[static_cast<size_t>(c.slot)];
    if (c.greater ? !(v > c.threshold) : !(v < c.threshold)) return false;
  }
  return true;
}

// Takes the first transition out of the current state that fires now: at a clip end the
// transitions marked onEnd are candidates, otherwise the others. A trigger it needs is consumed.
bool Animator::TakeTransition(bool clipEnded) {
  const size_t k = static_cast<size_t>(current) * 2 + (clipEnded ? 1 : 0);
  // With no trigger set only the transitions that need none can fire, in the same order.
  const std::vector<Exit>& list = setTriggers > 0 ? exits : untriggered;
  const std::vector<int>& start = setTriggers > 0 ? exitStart : untriggeredStart;
  for (int i = start[k]; i < start[k + 1]; ++i) {
    const Exit& t = list[static_cast<size_t>(i)];
    if (t.trigger >= 0 && !triggerSet[static_cast<size_t>(t.trigger)]) continue;
    if (!ConditionsHold(t)) continue;
    if (t.trigger >= 0) Lower(t.trigger);
    Enter(t.to);
    return true;
  }
  return false;
}

// Calls the events whose times lie in (from, to] of the current clip in time order; an event at 0
// fires when the clip starts. False when a receiver destroyed this animator.
bool Animator::FireEvents(float from, float to) {
  const size_t state = static_cast<size_t>(current);
  const int first = eventStart[state];
  const int last = eventStart[state + 1];
  // Taken when the first event is due: a receiver may destroy this animator or drop the controller.
  Ref<Animator> alive;
  std::shared_ptr<const AnimatorController> held;
  const AnimatorController* c = bound.get();
  const unsigned resolvesBefore = resolves;
  for (int k = first; k < last; ++k) {
    const std::vector<AnimationClipEvent>& events = c->states[state].events;
    const size_t i = static_cast<size_t>(eventOrder[static_cast<size_t>(k)]);
    if (i >= events.size()) continue;
    const AnimationClipEvent& e = events[i];
    if (e.time > to) break;
    if (!(e.time > from || (from == 0.0f && e.time == 0.0f))) continue;
    if (!held) {
      alive = Ref<Animator>(this);
      held = bound;
    }
    SendMessage(*gameObject, e.function);
    if (!alive) return false;
    // A receiver may disable or re-target this animator; the rest of the clip's events are moot then.
    if (!IsEnabled() || resolves != resolvesBefore || current != static_cast<int>(state) ||
        c->states.size() != boundStates)
      return true;
  }
  return true;
}

void Animator::Advance(float dt) {
  Bind();
  if (!bound || current < 0 || !(dt > 0.0f) || !std::isfinite(dt)) return;
  const AnimatorController* c = bound.get();
  const unsigned resolvesBefore = resolves;
  if (!TakeTransition(false) && AtHeldEnd()) TakeTransition(true);
  float remaining = dt * (std::isfinite(speed) ? std::max(speed, 0.0f) : 0.0f);
  for (int ends = 0; remaining > 0.0f && ends < kMaxEndsPerAdvance; ++ends) {
    const AnimatorState& s = c->states[static_cast<size_t>(current)];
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
      if (HasEvents()) FireEvents(from, clipTime);
      return;
    }
    // The clip reaches its end within this step.
    const float from = clipTime;
    const int before = current;
    clipTime = length;
    stateTime += length - from;
    remaining -= toEnd;
    // Receivers may destroy this animator, change its state or rebind it: then this step ends.
    if ((HasEvents() && !FireEvents(from, length)) || resolves != resolvesBefore || current != before ||
        c->states.size() != boundStates)
      return;
    if (TakeTransition(true)) continue;  // the new state gets the rest of the time
    if (!c->states[static_cast<size_t>(current)].loop) {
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
