#pragma once
#include <vector>

#include "game/match/MatchEvents.h"
#include "platform/scene/SoundSynth.h"

class GameObject;

/// The sound of the match's events: the player's pick-ups (at most one per 0.05 s), deliveries
/// (quiet within 0.5 s of a bump, whose sound covers them), win and loss; every bump, demolition (a
/// blast with a bump in it), win effect (a bump) and round banner. A frame plays each effect at most once.
class SoundCues {
 public:
  /// Effects for the events of one frame, at unscaled time `now` [s].
  std::vector<SoundEffect> For(const std::vector<MatchEvent>& events, double now);

  /// The player's own character (it carries the PlayerController part).
  static bool IsPlayer(const GameObject* character);

 private:
  double lastPickUp = -10.0, lastBump = -10.0;
};
