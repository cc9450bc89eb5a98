#pragma once
#include "platform/animation/Animator.h"
#include "platform/core/Component.h"
#include "platform/core/Coroutine.h"

/// The state every character of the match shares, whoever steers it: the fall cycle (knocked
/// down, getting up, movement back with a guard against falling again at once), the end states
/// and the animator triggers of each. The player's and the opponents' controllers derive from it,
/// so bricks, inventories and rounds address a character without asking which kind it is.
class CharacterState : public Component {
 public:
  Ref<Animator> _animator;
  bool isFail = false;  ///< knocked down: no movement
  bool isLose = false;  ///< out of the game: no movement
  bool isWin = false;   ///< has won: no movement
  bool isDrop = false;  ///< fall guard: cannot be knocked down while set

  /// Knocks the character down: trigger "Fail", isDrop and isFail set; ignored while either is set.
  void Fail();
  /// Sets the trigger "GetUp".
  void GetUp();
  /// isFail cleared at once, isDrop kFallGuardTime later.
  Coroutine EnableMove();

  /// The character is the last one left.
  virtual void Win() = 0;
  /// The character drops out.
  virtual void Lose() = 0;
  /// Has finished the round and waits for the next; only opponents wait, the player plays on.
  virtual void Wait() {}
  /// The next round begins.
  virtual void Continue() {}

  static constexpr float kFallGuardTime = 1.0f;  ///< [s]

 protected:
  void Trigger(const char* name);
  /// Trigger "Win", isWin set for good.
  void MarkWon();
  /// isLose set for good, trigger "Lose".
  void MarkOut();
};
