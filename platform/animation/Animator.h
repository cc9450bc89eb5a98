#pragma once
#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/animation/AnimatorController.h"
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

/// Plays an AnimatorController on its object: float parameters, triggers, transitions and clip
/// events. Advanced once per frame by the AnimationSystem (game time) while the part is enabled
/// and its object active; disabling it freezes it where it is. Clip events call the named method
/// on every part of this object (SendMessage), so parts offer them with TypeBuilder::Method.
class Animator : public Component {
  BY_COMPONENT("Animator")

 public:
  std::shared_ptr<AnimatorController> controller;
  float speed = 1.0f;  ///< playback rate of every state

  void SetFloat(const std::string& name, float value);
  float GetFloat(const std::string& name) const;
  /// Sets a trigger; it stays set until a transition consumes it or ResetTrigger.
  void SetTrigger(const std::string& name);
  void ResetTrigger(const std::string& name);
  bool IsTriggerSet(const std::string& name) const;
  /// Triggers set so far, in order, with repeats (for tests and debugging).
  const std::vector<std::string>& TriggerHistory() const { return triggerHistory; }

  /// Name of the current state; empty without a controller.
  const std::string& CurrentStateName() const;
  /// Time in the current state [s].
  float StateTime() const { return stateTime; }
  /// Time in the current state over the clip length (grows past 1 while a looping clip repeats).
  float NormalizedTime() const;
  /// Jumps to a state now (no events of the old state fire). False for an unknown name.
  bool Play(const std::string& stateName);

  /// Advances by `dt` seconds: clip events that the clip passes fire in time order, then
  /// transitions are taken (several in one call if a clip ends more than once).
  void Advance(float dt);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  static void Describe(TypeBuilder<Animator>& t) {
    t.Field("controller", &Animator::controller).Field("speed", &Animator::speed);
  }

 private:
  void Bind();
  bool TakeTransition(bool clipEnded);
  void Enter(int state);
  void FireEvents(float from, float to);
  bool ConditionsHold(const AnimatorTransition& t) const;
  bool AtHeldEnd() const;

  const AnimatorController* bound = nullptr;
  int current = -1;
  float stateTime = 0.0f;  // since the state was entered [s]
  float clipTime = 0.0f;   // within the current cycle of the clip [s]
  std::map<std::string, float> floats;
  std::set<std::string> triggers;
  std::vector<std::string> triggerHistory;
};
