/*
 * Bridges a scene object to a CapsuleMover. The component's fields become the capsule's settings,
 * and Move is a round trip: pending edits go in through the registry, the capsule sweeps, and the
 * reached position comes back to the object's transform. The CapsuleMover exists only while the
 * collider is registered, so the getters return neutral values without it.
 */
#include "platform/physics/CharacterMover.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/physics/ColliderRegistry.h"

CharacterMover::~CharacterMover() {
  LeaveWorld();  // while the mover still exists (the base destructor runs after it is gone)
}

MoverSettings CharacterMover::Settings() const {
  MoverSettings s;
  s.radius = radius;
  s.height = height;
  s.center = center;
  s.stepOffset = stepOffset;
  s.slopeLimit = slopeLimit;
  s.skinWidth = skinWidth;
  return s;
}

ShapeDesc CharacterMover::BuildShape(Vector3) const {
  ShapeDesc s;
  s.type = ShapeType::Capsule;
  s.radius = radius;
  s.height = height;
  s.center = center;
  return s;
}

ShapeKey CharacterMover::Key() const {
  ShapeKey k;
  k.type = ShapeType::Capsule;
  k.radius = radius;
  k.height = height;
  k.center = center;
  k.size = {stepOffset, slopeLimit, skinWidth};  // any setting change rebuilds the mover
  return k;
}

int CharacterMover::Move(Vector3 motion) {
  PhysicsWorld* w = GetEngine().GetSystem<PhysicsWorld>();
  if (!mover || !w) {
    if (!warned)
      Log::Error("CharacterMover: Move on \"" + gameObject->name + "\" while it is disabled or inactive");
    warned = true;
    return CollisionFlags::None;
  }
  w->Colliders().Sync(*this);  // picks up teleports and setting changes first
  const int flags = mover->Move(motion);
  // Also takes over the transform's new version, so the next Sync does not mistake this move for a
  // teleport.
  w->Colliders().MoverMoved(*this);
  return flags;
}

bool CharacterMover::IsGrounded() const {
  return mover && mover->IsGrounded();
}

int CharacterMover::GetCollisionFlags() const {
  return mover ? mover->GetCollisionFlags() : CollisionFlags::None;
}

Vector3 CharacterMover::GetVelocity() const {
  const float dt = GetEngine().time.fixedDeltaTime;
  // A last displacement of 0.1 units over a 0.02 s step gives 5 units/s.
  return mover && dt > 0 ? mover->LastMotion() / dt : Vector3{};
}
