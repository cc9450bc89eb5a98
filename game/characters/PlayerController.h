#pragma once
#include "game/GameLayers.h"
#include "game/state/CharacterState.h"
#include "platform/core/Reflection.h"
#include "platform/core/Vector3.h"

class CharacterMover;

/// Moves the player's own character: every physics step it reads the joystick in world axes,
/// moves with the character mover, faces its motion, drives "Speed" and applies gravity. Its
/// states (knocked down, out, winner) are the shared CharacterState.
class PlayerController : public CharacterState {
  BY_COMPONENT("PlayerController")

 public:
  float _gravityMultyplier = -9.81f;          ///< gravity along world up [units/s^2]
  float _speed = 6.0f;                        ///< run speed at full deflection of one axis [units/s]
  Ref<Transform> _groundCheck;                ///< centre of the ground probe, at the feet
  float _groundDistance = 0.4f;               ///< ground probe radius [units]
  int _groundMask = 1 << GameLayers::Ground;  ///< layers that count as ground (bit mask)
  Ref<CharacterMover> _controller;            ///< looked up before the first frame
  Vector3 _gravityVelocity;                   ///< accumulated fall velocity (applied per step as is)

  void Start() override;
  void FixedUpdate() override;

  /// Looks the character mover up (as before the first frame).
  void Init();
  /// The player is the last character left: the win effect and the win screen.
  void Win() override;
  /// The player drops out: off the scoreboard, its stack scattered.
  void Lose() override;

  static constexpr float kGroundedFallSpeed = -2.0f;  ///< [units per step]

  static void Describe(TypeBuilder<PlayerController>& t);

 private:
  void LookUpMover();
  /// Moves with the character mover (collide and slide).
  void MoveBy(Vector3 motion);
  /// The ground probe: sphere overlap at _groundCheck against _groundMask.
  bool Grounded() const;
};
