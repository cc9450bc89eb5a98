/*
 * Passes calls on a game object's part to the physics world, through the body of its primary
 * collider. Calls that change the body go through SyncedBody, which brings the collider up to date
 * first; the velocity and sleep queries use Body and read the world as it stands.
 */
#include "platform/physics/RigidBody.h"

#include "platform/core/Engine.h"
#include "platform/physics/Collider.h"
#include "platform/physics/ColliderRegistry.h"

void RigidBody::Awake() {
  // Colliders that were enabled before this part existed pick it up now.
  gameObject->ForEachComponent<Collider>([this](Collider& c) {
    // A collider that already refers to a body part keeps it.
    if (!c.rigidBody) c.rigidBody = Ref<RigidBody>(this);
  });
  transform->ReportEdit();
}

void RigidBody::OnDestroy() {
  // The colliders' references to this part lapse right after this hook.
  transform->ReportEdit();
}

PhysicsWorld* RigidBody::World() const {
  return GetEngine().GetSystem<PhysicsWorld>();
}

BodyId RigidBody::Body() const {
  const Collider* c = primary.Get();
  return c ? c->GetBodyId() : kNoBody;
}

BodyId RigidBody::SyncedBody() const {
  Collider* c = primary.Get();
  PhysicsWorld* w = World();
  if (!c || !w) return kNoBody;
  // Sync comes before the id is read, so the caller gets the id the collider holds afterwards. A
  // null world yields kNoBody, which is why the callers use World() unchecked once they have an
  // id.
  w->Colliders().Sync(*c);
  return c->GetBodyId();
}

Vector3 RigidBody::GetVelocity() const {
  PhysicsWorld* w = World();
  const BodyId b = Body();
  return w && b ? w->GetVelocity(b) : Vector3{};
}

void RigidBody::SetVelocity(Vector3 velocity) {
  if (const BodyId b = SyncedBody()) World()->SetVelocity(b, velocity);
}

Vector3 RigidBody::GetAngularVelocity() const {
  PhysicsWorld* w = World();
  const BodyId b = Body();
  return w && b ? w->GetAngularVelocity(b) : Vector3{};
}

void RigidBody::SetAngularVelocity(Vector3 velocity) {
  if (const BodyId b = SyncedBody()) World()->SetAngularVelocity(b, velocity);
}

float RigidBody::SqrSpeed() const {
  return GetVelocity().SqrMagnitude();
}

bool RigidBody::IsSleeping() const {
  PhysicsWorld* w = World();
  const BodyId b = Body();
  // Without a world or a body it counts as asleep.
  return !w || !b || w->IsSleeping(b);
}

bool RigidBody::HasFallenOut() const {
  PhysicsWorld* w = World();
  // Reads the object's transform, so it needs no body; a height exactly at the limit is not yet
  // out.
  return w && transform->GetPosition().y < w->GetFallLimit();
}

void RigidBody::WakeUp() {
  if (const BodyId b = SyncedBody()) World()->WakeUp(b);
}

void RigidBody::AddForce(Vector3 force, ForceMode mode) {
  if (const BodyId b = SyncedBody()) World()->AddForce(b, force, mode);
}

void RigidBody::AddExplosionForce(float force, Vector3 centre, float radius, float upwardsModifier,
                                  ForceMode mode) {
  if (const BodyId b = SyncedBody())
    World()->AddExplosionForce(b, force, centre, radius, upwardsModifier, mode);
}
