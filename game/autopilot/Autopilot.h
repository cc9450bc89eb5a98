#pragma once
#include <cstdint>
#include <vector>

#include "platform/core/Color.h"
#include "platform/core/Component.h"
#include "platform/core/Random.h"
#include "platform/core/Reflection.h"
#include "platform/core/Vector3.h"

class Brick;
class EnemyController;
class PlayerInventory;

/// Plays the player's character by writing the joystick axes through the programmatic source,
/// never by moving the character itself. It collects its own colour and neutral dropped bricks,
/// delivers when its load is worth the trip (or the round target is near), steers around obstacles
/// and walls along navigation-mesh paths, and dodges heavier opponents. Seeded by the run.
class Autopilot : public Component {
  BY_COMPONENT("Autopilot")

 public:
  int seed = 0;                  ///< 0: the run's seed (or 1 without one)
  int minLoad = 6;               ///< deliver from this many bricks ... [bricks]
  int maxLoad = 12;              ///< ... and always at this many [bricks]
  float replanInterval = 0.25f;  ///< how often the path is asked again [s]
  float waypointReach = 0.6f;    ///< a path corner counts as reached this close [units]
  float dodgeRadius = 2.5f;      ///< heavier opponents closer than this push the heading away [units]
  // How well it plays varies from level to level, as a person's play does: every level draws a
  // form in [0, 1] that sets the stick deflection, how often the nearest brick is chosen and how
  // often the pilot is distracted (stands or strays for a moment).
  float skill = 0.9f;           ///< chance at best form to take the nearest brick [0, 1]
  float paceMin = 0.4f;         ///< stick deflection at worst form ...
  float paceMax = 1.0f;         ///< ... and at best form
  float distraction = 0.45f;    ///< chance per second of a distracted spell at worst form [0, 1]
  float obstacleMargin = 0.6f;  ///< extra room kept round obstacles beyond touching distance [units]
  float giveUpTime = 8.0f;      ///< a chosen brick not taken in this long is left for good [s]

  /// Heights above the character's feet at which its body can touch a brick [units].
  static constexpr float kReachBelow = -0.5f;
  static constexpr float kReachAbove = 2.0f;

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
  /// Whether the brick lies where this character could touch it and has not been given up.
  bool CanReach(const Brick& brick) const;
  void Replan(Vector3 from);
  Vector3 Heading(Vector3 from);
  /// Obstacles of the arena (tag "Obstacle") as flat circles: centre and the distance at which
  /// this character's capsule would touch them.
  struct Blocker {
    Vector3 centre;
    float reach;
  };
  void FindBlockers();
  bool NearBlocker(Vector3 p, float extra) const;

  Random random;
  Goal goal = Goal::None;
  Vector3 goalPosition;
  std::vector<Vector3> path;
  std::vector<Vector3> corners;  // the path finder's answer, swapped into path
  size_t pathIndex = 0;
  float replanTimer = 0.0f;
  float stuckTimer = 0.0f;
  Vector3 lastPosition;
  int deliverAt = 8;
  float pace = 1.0f;
  float form = 1.0f;
  float distractedTime = 0;         // [s] left of a distracted spell
  float distractedCheck = 0;        // [s] until the next chance of one
  Ref<Brick> chosen;                // the brick being walked to
  float chosenFor = 0;              // [s] spent walking to it
  std::vector<Ref<Brick>> givenUp;  // chosen once and never reached
  std::vector<Blocker> blockers;
  std::vector<EnemyController*> opponents;  // reused every frame by Heading
  struct Candidate {
    Brick* brick;
    float cost;
    size_t order;  ///< place in the scene's order, which breaks ties of cost
  };
  std::vector<Brick*> bricks;         // reused by PickBrick
  std::vector<Candidate> candidates;  // reused by PickBrick
  float blockerTimer = 0;             // [s] until the obstacles are looked up again
  Vector3 detour;                     // random heading while unsticking
  float detourTime = 0;               // [s]
};
