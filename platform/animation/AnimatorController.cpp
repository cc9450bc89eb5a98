/*
 * Looks up a controller's states and parameters by name and describes what is wrong with its data.
 * The lookups scan in list order and return the first match, so a repeated name hides the later
 * entries. Validate changes nothing and stops nothing: Animator logs its lines each time it
 * resolves the controller, then goes on.
 */
#include "platform/animation/AnimatorController.h"

#include <cmath>

int AnimatorController::FindState(const std::string& stateName) const {
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == stateName) return static_cast<int>(i);
  return -1;
}

int AnimatorController::EntryState() const {
  if (states.empty()) return -1;
  // An empty or unknown entry name gives 0, so a controller with states has a valid index to start
  // from.
  if (entry.empty()) return 0;
  int i = FindState(entry);
  return i < 0 ? 0 : i;
}

// The result points into `parameters`, so it is good only until that vector is changed.
const AnimatorParameter* AnimatorController::FindParameter(const std::string& parameterName) const {
  for (const auto& p : parameters)
    if (p.name == parameterName) return &p;
  return nullptr;
}

std::vector<std::string> AnimatorController::Validate() const {
  std::vector<std::string> problems;
  const std::string who = "animator controller \"" + name + "\": ";
  if (states.empty()) problems.push_back(who + "has no states");
  if (!entry.empty() && FindState(entry) < 0)
    problems.push_back(who + "entry state \"" + entry + "\" does not exist");
  for (const auto& p : parameters)
    if (p.kind != "Float" && p.kind != "Trigger")
      problems.push_back(who + "parameter \"" + p.name + "\" has unknown type \"" + p.kind + "\"");
  for (const auto& s : states) {
    // The negated test also catches NaN, for which each comparison is false.
    if (!(s.length > 0.0f) || !std::isfinite(s.length))
      problems.push_back(who + "state \"" + s.name + "\" needs a positive clip length");
    if (!(s.speed >= 0.0f) || !std::isfinite(s.speed))
      problems.push_back(who + "state \"" + s.name + "\" needs a non-negative speed");
    // Both ends count as inside: with length 2, events at 0 and 2 pass and one at 2.5 is reported.
    for (const auto& e : s.events)
      if (e.time < 0.0f || e.time > s.length)
        problems.push_back(who + "event \"" + e.function + "\" of state \"" + s.name +
                           "\" lies outside its clip");
  }
  for (const auto& t : transitions) {
    if (FindState(t.to) < 0) problems.push_back(who + "transition to unknown state \"" + t.to + "\"");
    for (const auto& f : t.from)
      if (f != "Any" && FindState(f) < 0)
        problems.push_back(who + "transition from unknown state \"" + f + "\"");
    if (!t.trigger.empty()) {
      const AnimatorParameter* p = FindParameter(t.trigger);
      // A name declared with the other kind counts as undeclared here.
      if (!p || p->kind != "Trigger")
        problems.push_back(who + "transition uses undeclared trigger \"" + t.trigger + "\"");
    }
    for (const auto& c : t.conditions) {
      const AnimatorParameter* p = FindParameter(c.parameter);
      if (!p || p->kind != "Float")
        problems.push_back(who + "condition uses undeclared float \"" + c.parameter + "\"");
      if (c.mode != "Greater" && c.mode != "Less")
        problems.push_back(who + "condition mode must be Greater or Less");
    }
    // With none of the three, nothing would hold the transition back once its source state is
    // current.
    if (t.trigger.empty() && !t.onEnd && t.conditions.empty())
      problems.push_back(who + "transition to \"" + t.to + "\" has neither trigger, clip end nor condition");
  }
  return problems;
}
