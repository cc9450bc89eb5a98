#pragma once
#include <functional>

#include "platform/animation/Animator.h"
#include "platform/core/Component.h"
#include "platform/core/Coroutine.h"
#include "platform/core/Reflection.h"
#include "platform/core/Vector3.h"

class NavMeshAgent;

/// Steers a computer opponent with its navigation agent: near its goal it tosses a coin between
/// its build site (with 2 or more bricks carried) and a point of the brick field. Shares the
/// player's fall cycle and waits between rounds.
class EnemyController : public Component {
  BY_COMPONENT("EnemyController")

 public:
  Ref<NavMeshAgent> m_Agent;  ///< looked up before the first frame
  Vector3 target;             ///< current goal, world
  Ref<Animator> _animator;
  bool isFail = false;  ///< knocked down
  bool isLose = false;  ///< out of the game
  bool isWin = false;   ///< has won
  bool isWait = false;  ///< finished the round, waits for the next
  bool isDrop = false;  ///< fall guard

  /// Draws the coin toss in [0, 1]; empty: the engine's shared generator. Tests inject draws here.
  std::function<float()> randomValue;

  void Start() override;
  void Update() override;

  void Fail();
  void GetUp();
  /// isFail cleared at once, isDrop 1 s later.
  Coroutine EnableMove();
  void Wait();
  /// Only while waiting: trigger "Run", isWait cleared.
  void Continue();
  void Win();
  void Lose();

  static constexpr float kGoalDistance = 3.0f;   ///< choose again below this path distance [units]
  static constexpr float kCoinThreshold = 0.5f;  ///< build site when the draw is strictly greater
  static constexpr int kBricksToDeliver = 2;
  static constexpr float kFallGuardTime = 1.0f;  ///< [s]
  static constexpr float kRemoveDelay = 3.0f;    ///< after losing [s]

  static void Describe(TypeBuilder<EnemyController>& t);

 private:
  void ChooseTarget();
};
