#pragma once
#include <functional>

#include "game/state/CharacterState.h"
#include "platform/core/Reflection.h"
#include "platform/core/Vector3.h"

class NavMeshAgent;

/// Steers a computer opponent with its navigation agent: near its goal it tosses a coin between
/// its build site (with 2 or more bricks carried) and a point of the brick field. Shares the
/// player's fall cycle (CharacterState) and waits between rounds.
class EnemyController : public CharacterState {
  BY_COMPONENT("EnemyController")

 public:
  Ref<NavMeshAgent> m_Agent;  ///< looked up before the first frame
  Vector3 target;             ///< current goal, world
  bool isWait = false;        ///< finished the round, waits for the next

  /// Draws the coin toss in [0, 1]; empty: the engine's shared generator. Tests inject draws here.
  std::function<float()> randomValue;

  void Start() override;
  void Update() override;

  /// Trigger "Wait", isWait set: the agent stops until Continue.
  void Wait() override;
  /// Only while waiting: trigger "Run", isWait cleared.
  void Continue() override;
  /// An opponent's win is the player's loss: the win effect and the lose screen.
  void Win() override;
  /// Off the scoreboard, its stack scattered, faces the camera; removed kRemoveDelay later.
  void Lose() override;

  static constexpr float kGoalDistance = 3.0f;   ///< choose again below this path distance [units]
  static constexpr float kCoinThreshold = 0.5f;  ///< build site when the draw is strictly greater
  static constexpr int kBricksToDeliver = 2;
  static constexpr float kRemoveDelay = 3.0f;  ///< after losing [s]

  static void Describe(TypeBuilder<EnemyController>& t);

 private:
  void ChooseTarget();
};
