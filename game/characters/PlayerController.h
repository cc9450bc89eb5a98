#pragma once
#include "platform/animation/Animator.h"
#include "platform/core/Component.h"
#include "platform/core/Coroutine.h"
#include "platform/core/Layers.h"
#include "platform/core/Reflection.h"
#include "platform/core/Vector3.h"

class CharacterMover;

/// Moves the player's own character: every physics step it reads the joystick in world axes,
/// moves with the character mover, faces its motion, drives "Speed" and applies gravity. It also
/// holds the character's states: knocked down, out, winner.
class PlayerController : public Component {
  BY_COMPONENT("PlayerController")

 public:
  float _gravityMultyplier = -9.81f;  ///< gravity along world up [units/s^2]
  float _speed = 6.0f;                ///< run speed at full deflection of one axis [units/s]
  Ref<Transform> _groundCheck;        ///< centre of the ground probe, at the feet
  float _groundDistance = 0.4f;       ///< ground probe radius [units]
  int _groundMask = 1 << Layers::Ground;  ///< layers that count as ground (bit mask)
  Ref<Animator> _animator;
  Ref<CharacterMover> _controller;    ///< looked up before the first frame
  Vector3 _gravityVelocity;           ///< accumulated fall velocity (applied per step as is)
  bool isFail = false;                ///< knocked down: no movement
  bool isLose = false;                ///< out of the game: no movement
  bool isWin = false;                 ///< has won: no movement
  bool isDrop = false;                ///< fall guard: cannot be knocked down while set

  void Start() override;
  void FixedUpdate() override;

  /// Looks the character mover up (as before the first frame).
  void Init();
  /// Knocks the character down; ignored while isFail or isDrop is set.
  void Fail();
  /// Sets the trigger "GetUp".
  void GetUp();
  /// isFail cleared at once, isDrop 1 s later.
  Coroutine EnableMove();
  /// The player is the last character left.
  void Win();
  /// The player drops out.
  void Lose();

  static constexpr float kFallGuardTime = 1.0f;  ///< [s]
  static constexpr float kGroundedFallSpeed = -2.0f;  ///< [units per step]

  static void Describe(TypeBuilder<PlayerController>& t);

 private:
  void LookUpMover();
  /// Moves with the character mover (collide and slide).
  void MoveBy(Vector3 motion);
  /// The ground probe: sphere overlap at _groundCheck against _groundMask.
  bool Grounded() const;
};
