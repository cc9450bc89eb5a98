#include "platform/physics/Physics.h"

#include "platform/physics/BulletMemory.h"
#include "platform/physics/ColliderRegistry.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/PhysicsWorldImpl.h"

std::vector<Collider*> Physics::OverlapSphere(Engine& engine, Vector3 centre, float radius,
                                              uint32_t layerMask, bool includeTriggers) {
  PhysicsWorld& world = PhysicsWorld::Of(engine);
  std::vector<Collider*> out;
  for (BodyId id : world.OverlapSphere(centre, radius, layerMask, includeTriggers))
    if (Collider* c = world.Colliders().ColliderOf(id)) out.push_back(c);
  return out;
}

void Physics::OverlapSphere(Engine& engine, Vector3 centre, float radius, ColliderList& out,
                            uint32_t layerMask, bool includeTriggers) {
  PhysicsWorld& world = PhysicsWorld::Of(engine);
  // The world's scratch list: nothing runs between filling it and reading it here.
  std::vector<BodyId>& ids = world.GetImpl().overlapScratch;
  world.OverlapSphere(centre, radius, ids, layerMask, includeTriggers);
  out.clear();
  for (BodyId id : ids)
    if (Collider* c = world.Colliders().ColliderOf(id)) out.push_back(c);
}

void Physics::ReserveBodies(int count) {
  if (count <= 0) return;
  // On top of what waits now (one after the other, so sizes sharing a list add up).
  const auto n = static_cast<size_t>(count);
  Recycler::Reserve(sizeof(ColliderEntry), Recycler::Waiting(sizeof(ColliderEntry)) + n);
  Recycler::Reserve(sizeof(BodyRec), Recycler::Waiting(sizeof(BodyRec)) + n);
  // Bullet's side of each: the body, its box, its broadphase proxy, and the tree's leaf and the
  // branch an insert adds above it.
  BulletMemory::Reserve(sizeof(btRigidBody), n);
  BulletMemory::Reserve(sizeof(btBoxShape), n);
  BulletMemory::Reserve(sizeof(btDbvtProxy), n);
  BulletMemory::Reserve(sizeof(btDbvtNode), 2 * n);
}

bool Physics::CheckSphere(Engine& engine, Vector3 centre, float radius, uint32_t layerMask,
                          bool includeTriggers) {
  return !OverlapSphere(engine, centre, radius, layerMask, includeTriggers).empty();
}

void Physics::IgnoreLayerCollision(Engine& engine, int layerA, int layerB, bool ignore) {
  PhysicsWorld::Of(engine).IgnoreLayerCollision(layerA, layerB, ignore);
}

bool Physics::GetIgnoreLayerCollision(Engine& engine, int layerA, int layerB) {
  return PhysicsWorld::Of(engine).GetIgnoreLayerCollision(layerA, layerB);
}

void Physics::SetGravity(Engine& engine, Vector3 gravity) {
  PhysicsWorld::Of(engine).SetGravity(gravity);
}

Vector3 Physics::GetGravity(Engine& engine) {
  return PhysicsWorld::Of(engine).GetGravity();
}
