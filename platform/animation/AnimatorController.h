#pragma once
#include <string>
#include <vector>

#include "platform/core/Reflection.h"

/// A parameter the controller declares: a float or a trigger.
struct AnimatorParameter {
  std::string name;
  std::string kind = "Float";  ///< "Float" or "Trigger"
  float defaultValue = 0.0f;   ///< floats only

  static void Describe(TypeBuilder<AnimatorParameter>& t) {
    t.Field("name", &AnimatorParameter::name)
        .Field("kind", &AnimatorParameter::kind)
        .Field("defaultValue", &AnimatorParameter::defaultValue);
  }
};

/// A named method called on every part of the animated object when the clip passes `time`.
struct AnimationClipEvent {
  float time = 0.0f;     ///< into the clip [s]
  std::string function;  ///< method name a part offers (TypeBuilder::Method)

  static void Describe(TypeBuilder<AnimationClipEvent>& t) {
    t.Field("time", &AnimationClipEvent::time).Field("function", &AnimationClipEvent::function);
  }
};

/// One state: a clip of a given length, looping or not, with its events.
struct AnimatorState {
  std::string name;
  float length = 1.0f;  ///< clip length [s], > 0
  bool loop = true;
  float speed = 1.0f;  ///< playback rate
  std::vector<AnimationClipEvent> events;

  static void Describe(TypeBuilder<AnimatorState>& t) {
    t.Field("name", &AnimatorState::name)
        .Field("length", &AnimatorState::length)
        .Field("loop", &AnimatorState::loop)
        .Field("speed", &AnimatorState::speed)
        .Field("events", &AnimatorState::events);
  }
};

/// A float test on a transition: "Greater" or "Less" than `threshold`.
struct AnimatorCondition {
  std::string parameter;
  std::string mode = "Greater";
  float threshold = 0.0f;

  static void Describe(TypeBuilder<AnimatorCondition>& t) {
    t.Field("parameter", &AnimatorCondition::parameter)
        .Field("mode", &AnimatorCondition::mode)
        .Field("threshold", &AnimatorCondition::threshold);
  }
};

/// A way out of one or more states. It fires when its trigger is set (the trigger is consumed),
/// or at the clip's end (`onEnd`, non-looping clips; looping clips at the end of a cycle), and
/// every condition holds. "Any" in `from` matches every state except the target itself.
/// Transitions are checked in file order; the first that fires wins.
struct AnimatorTransition {
  std::vector<std::string> from;
  std::string to;
  std::string trigger;  ///< empty: no trigger needed
  bool onEnd = false;
  std::vector<AnimatorCondition> conditions;

  static void Describe(TypeBuilder<AnimatorTransition>& t) {
    t.Field("from", &AnimatorTransition::from)
        .Field("to", &AnimatorTransition::to)
        .Field("trigger", &AnimatorTransition::trigger)
        .Field("onEnd", &AnimatorTransition::onEnd)
        .Field("conditions", &AnimatorTransition::conditions);
  }
};

/// A state machine asset (JSON under assets/animation/, loaded through AssetDatabase::Load):
/// parameters, states (the first is the entry state unless `entry` names one) and transitions.
class AnimatorController {
 public:
  std::string name;
  std::string entry;
  std::vector<AnimatorParameter> parameters;
  std::vector<AnimatorState> states;
  std::vector<AnimatorTransition> transitions;
  std::string assetPath;  ///< set by AssetDatabase when loaded from a file

  /// Index of the state by name; -1 if none.
  int FindState(const std::string& stateName) const;
  /// The entry state's index; -1 for a controller without states.
  int EntryState() const;
  const AnimatorParameter* FindParameter(const std::string& parameterName) const;
  /// Call after editing the states, parameters or transitions of a controller in use: animators
  /// playing it resolve its names again (keeping their state, times and values).
  void Changed() { ++revision; }
  unsigned Revision() const { return revision; }
  /// Problems a level designer should fix (unknown state names, bad lengths), one line each.
  std::vector<std::string> Validate() const;

  static void Describe(TypeBuilder<AnimatorController>& t) {
    t.Field("name", &AnimatorController::name)
        .Field("entry", &AnimatorController::entry)
        .Field("parameters", &AnimatorController::parameters)
        .Field("states", &AnimatorController::states)
        .Field("transitions", &AnimatorController::transitions);
  }

 private:
  unsigned revision = 0;
};
