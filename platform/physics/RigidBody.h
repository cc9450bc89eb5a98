#pragma once
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Reflection.h"
#include "platform/core/Vector3.h"
#include "platform/core/Watched.h"
#include "platform/physics/PhysicsWorld.h"

class Collider;

/// Makes the colliders of its object a moving body. Dynamic (isKinematic false): simulated, and
/// it writes its pose to the object after every physics step. Kinematic: follows the object's
/// transform, pushes dynamic bodies, is never pushed. Edits to the public fields take effect at
/// the next physics step. A dynamic body is simulated through the first collider of its object;
/// further colliders follow that object kinematically. Without a collider nothing is simulated.
class RigidBody : public Component {
  BY_COMPONENT("RigidBody")

 public:
  Watched<float> mass{&transform, 1.0f};  ///< [mass units], > 0
  Watched<bool> isKinematic{&transform, false};
  Watched<bool> useGravity{&transform, true};
  /// Dynamic bodies that the game flies to a spot by setting their pose every frame: see
  /// PhysicsWorld::SetGuided. Not saved with the scene: it belongs to a flight in progress.
  Watched<bool> isGuided{&transform, false};

  /// [units/s]; zero while the body is not in the world.
  Vector3 GetVelocity() const;
  /// Dynamic bodies only (a body switched to dynamic in this frame counts).
  void SetVelocity(Vector3 velocity);
  Vector3 GetAngularVelocity() const;  ///< [rad/s]
  void SetAngularVelocity(Vector3 velocity);
  /// Squared speed [units^2/s^2].
  float SqrSpeed() const;
  bool IsSleeping() const;
  /// Below its world's fall limit: it left the world and was stopped there.
  bool HasFallenOut() const;
  void WakeUp();

  /// Dynamic bodies only; acts during the next physics step.
  void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
  /// force * (1 - distance / radius) away from `centre`, over one step; nothing at or beyond
  /// `radius`. The distance is measured from the body's current position.
  void AddExplosionForce(float force, Vector3 centre, float radius, float upwardsModifier = 0.0f,
                         ForceMode mode = ForceMode::Force);

  void Awake() override;
  void OnDestroy() override;

  static void Describe(TypeBuilder<RigidBody>& t) {
    t.Field("mass", &RigidBody::mass)
        .Field("isKinematic", &RigidBody::isKinematic)
        .Field("useGravity", &RigidBody::useGravity);
  }

 private:
  friend class ColliderRegistry;
  /// The body, with this part's fields pushed to the world first; kNoBody if none.
  BodyId SyncedBody() const;
  PhysicsWorld* World() const;
  BodyId Body() const;
  Ref<Collider> primary;
};
