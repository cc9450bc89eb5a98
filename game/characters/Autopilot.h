#pragma once
#include <cstdint>
#include <vector>

#include "platform/core/Color.h"
#include "platform/core/Component.h"
#include "platform/core/Random.h"
#include "platform/core/Reflection.h"
#include "platform/core/Vector3.h"

class Brick;
class PlayerInventory;

/// Plays the player's character by writing the joystick axes through the programmatic source,
/// never by moving the character itself. It collects its own colour and neutral dropped bricks,
/// delivers when its load is worth the trip (or the round target is near), steers around obstacles
/// and walls along navigation-mesh paths, and dodges heavier opponents. Seeded by the run.
class Autopilot : public Component {
  BY_COMPONENT("Autopilot")

 public:
  int seed = 0;               ///< 0: the run's seed (or 1 without one)
  int minLoad = 6;            ///< deliver from this many bricks ... [bricks]
  int maxLoad = 12;           ///< ... and always at this many [bricks]
  float replanInterval = 0.25f;  ///< how often the path is asked again [s]
  float waypointReach = 0.6f;    ///< a path corner counts as reached this close [units]
  float dodgeRadius = 2.5f;      ///< heavier opponents closer than this push the heading away [units]
  float skill = 0.85f;        ///< chance per decision to take the best choice instead of a random one [0, 1]

  void Start() override;
  void Update() override;
  void OnDisable() override;

  /// What the pilot is doing (for the runner and tests).
  enum class Goal { None, Collect, Deliver };
  Goal CurrentGoal() const { return goal; }
  Vector3 GoalPosition() const { return goalPosition; }

  static void Describe(TypeBuilder<Autopilot>& t);

 private:
  void Decide(PlayerInventory& inventory);
  bool PickBrick(PlayerInventory& inventory, Vector3 from, Vector3& out);
  bool IsNeutral(const Brick& brick) const;
  void Replan(Vector3 from);
  Vector3 Heading(Vector3 from);

  Random random;
  Goal goal = Goal::None;
  Vector3 goalPosition;
  std::vector<Vector3> path;
  size_t pathIndex = 0;
  float replanTimer = 0.0f;
  float stuckTimer = 0.0f;
  Vector3 lastPosition;
  int deliverAt = 8;
  Ref<Brick> chosen;     // the brick being walked to
  Vector3 detour;        // random heading while unsticking
  float detourTime = 0;  // [s]
};
