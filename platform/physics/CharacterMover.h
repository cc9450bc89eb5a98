#pragma once
#include <memory>

#include "platform/core/Reflection.h"
#include "platform/physics/CapsuleMover.h"
#include "platform/physics/Collider.h"

/// Moves its object by collide-and-slide with an upright capsule (see CapsuleMover): no forces,
/// no tunnelling however long the move, slides along walls and other characters, climbs steps up
/// to stepOffset and slopes up to slopeLimit. Triggers see it and it takes part in collisions
/// like any solid collider. The object's position is the capsule's reference point (`center` is
/// the capsule centre relative to it); rotation and scale do not shape the capsule. Setting the
/// object's position directly teleports the mover.
class CharacterMover : public Collider {
  BY_COMPONENT("CharacterMover")

 public:
  float radius = 0.5f;       ///< [units]
  float height = 2.0f;       ///< total height including both caps [units]
  float stepOffset = 0.3f;   ///< [units]
  float slopeLimit = 45.0f;  ///< [degrees]
  float skinWidth = 0.08f;   ///< [units]

  ~CharacterMover() override;

  /// Moves by `motion` [units] and puts the object there; returns CollisionFlags.
  int Move(Vector3 motion);
  /// Touched walkable ground during the last Move.
  bool IsGrounded() const;
  int GetCollisionFlags() const;
  /// Displacement of the last Move over the physics step [units/s].
  Vector3 GetVelocity() const;

  ShapeDesc BuildShape(Vector3 lossyScale) const override;
  ShapeKey Key() const override;
  MoverSettings Settings() const;

  static void Describe(TypeBuilder<CharacterMover>& t) {
    t.Field("center", &CharacterMover::center)
        .Field("radius", &CharacterMover::radius)
        .Field("height", &CharacterMover::height)
        .Field("stepOffset", &CharacterMover::stepOffset)
        .Field("slopeLimit", &CharacterMover::slopeLimit)
        .Field("skinWidth", &CharacterMover::skinWidth);
  }

 private:
  friend class ColliderRegistry;
  std::unique_ptr<CapsuleMover> mover;
  bool warned = false;
};
