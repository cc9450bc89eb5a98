#pragma once
#include <memory>
#include <string>
#include <vector>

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
  /// The state machine played. The animator resolves its names when it binds it (on Awake, and
  /// again on the next call after it is replaced or AnimatorController::Changed is called).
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
  // The bound controller with its names resolved to indices: per state and kind of check (0 while
  // playing, 1 at a clip end) the transitions that may leave it, in file order; per state its
  // events in time order; float and trigger values in slots.
  struct Condition {
    int slot;      // into floatValues
    bool greater;  // "Greater"; any other mode tests "Less"
    float threshold;
  };
  struct Exit {
    int to;       // state index
    int trigger;  // slot in triggerSet; -1: none needed
    int firstCondition;
    int conditionCount;
  };

  // Binds the controller when it was replaced, or edited since it was resolved (the check runs
  // on every call that plays, so it stays inline).
  void Bind() {
    const AnimatorController* c = controller.get();
    if (c != bound.get() ||
        (c && (c->Revision() != boundRevision || c->states.size() != boundStates ||
               c->transitions.size() != boundTransitions || c->parameters.size() != boundParameters)))
      Rebind();
  }
  void Rebind();
  void Resolve(bool keepPlace);
  int FloatSlot(const std::string& name) const;
  int TriggerSlot(const std::string& name) const;
  int AddFloat(const std::string& name, float value);
  int AddTrigger(const std::string& name);
  void Raise(int slot);  // sets a trigger slot
  void Lower(int slot);  // clears one
  bool TakeTransition(bool clipEnded);
  void Enter(int state);
  bool HasEvents() const {
    return eventStart[static_cast<size_t>(current)] != eventStart[static_cast<size_t>(current) + 1];
  }
  bool FireEvents(float from, float to);
  bool ConditionsHold(const Exit& t) const;
  bool AtHeldEnd() const;

  // Held so that a controller replaced while bound (even from a clip event) stays valid until rebound.
  std::shared_ptr<const AnimatorController> bound;
  unsigned boundRevision = 0;
  size_t boundStates = 0, boundTransitions = 0, boundParameters = 0;
  unsigned resolves = 0;  // counts Resolve calls, so an event loop notices its tables were rebuilt
  int current = -1;
  float stateTime = 0.0f;  // since the state was entered [s]
  float clipTime = 0.0f;   // within the current cycle of the clip [s]
  std::vector<std::string> floatNames;
  std::vector<float> floatValues;
  std::vector<std::string> triggerNames;
  std::vector<char> triggerSet;
  int setTriggers = 0;  // how many of triggerSet are set
  std::vector<Condition> conditions;
  std::vector<Exit> exits;
  std::vector<int> exitStart;  // 2 * states + 1 offsets into exits
  // The same lists with only the transitions that need no trigger: all that can fire while no
  // trigger is set, which is most frames.
  std::vector<Exit> untriggered;
  std::vector<int> untriggeredStart;
  std::vector<int> eventOrder;
  std::vector<int> eventStart;  // states + 1 offsets into eventOrder
  std::vector<std::string> triggerHistory;
};
