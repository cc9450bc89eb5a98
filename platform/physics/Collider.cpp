/*
 * Ties registration in the physics world to the component's enabled state, with the destructor as
 * a second way out.
 */
#include "platform/physics/Collider.h"

#include "platform/core/Engine.h"
#include "platform/physics/ColliderRegistry.h"
#include "platform/physics/RigidBody.h"

Collider::~Collider() {
  // Normally OnDisable has already left the world; this covers parts deleted without hooks.
  LeaveWorld();
}

void Collider::LeaveWorld() {
  if (world && entry) world->Colliders().Remove(*this);
}

RigidBody* Collider::GetAttachedRigidbody() const {
  return rigidBody.Get();
}

BodyId Collider::GetBodyId() const {
  return entry ? ColliderRegistry::BodyOf(*entry) : kNoBody;
}

void Collider::OnEnable() {
  // Has to come before Add, which creates the body at once and reads the motion, mass and gravity
  // from this part.
  if (!rigidBody) rigidBody = Ref<RigidBody>(GetComponent<RigidBody>());
  PhysicsWorld::Of(GetEngine()).Colliders().Add(*this);
}

void Collider::OnDisable() {
  LeaveWorld();
}
