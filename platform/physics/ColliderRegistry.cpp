/*
 * Keeps one entry per enabled collider and carries state both ways between scene objects and
 * physics bodies. Before a step, marked entries are compared with the values cached at their last
 * sync and the differences are pushed to the world. After it, dynamic poses are copied to the
 * transforms and contact events go to the components. The cached transform version separates
 * outside edits from the registry's own writes, so code here that writes a transform must store
 * the new version straight after. An entry's index is also its bit in the mark list, and the two
 * have to change together.
 */
#include "platform/physics/ColliderRegistry.h"

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/physics/CharacterMover.h"
#include "platform/physics/Collision.h"
#include "platform/physics/PhysicsWorldImpl.h"
#include "platform/physics/RigidBody.h"

namespace {

/// A kinematic body moved further than this by its transform in one step is placed there, not
/// swept (a jump, not a motion) [units].
constexpr float kTeleportDistance = 1.0f;

/// Calls `hook` on every part of the receiver's object while both colliders stay in the world.
/// `parts` is storage for the list of parts (reused from event to event).
template <class Hook>
void SendToParts(std::vector<Ref<Component>>& parts, const Ref<Collider>& receiver,
                 const Ref<Collider>& other, Hook&& hook) {
  Collider* r = receiver.Get();
  // The body ids are tested as well as the pointers, because a disabled collider is still alive
  // but no longer in the world.
  if (!r || !other.Get() || !r->GetBodyId() || !other->GetBodyId()) return;
  GameObject* object = r->gameObject;
  if (object->IsDestroyed()) return;
  parts.clear();
  // The list is taken before any hook runs, since a hook may add or remove components and so
  // disturb a loop over the object's own list.
  for (const auto& c : object->Components()) parts.emplace_back(c.get());
  for (const Ref<Component>& part : parts) {
    Collider* o = other.Get();
    if (!o || !o->GetBodyId() || !receiver.Get()) return;  // an earlier handler removed one side
    if (Component* c = part.Get()) hook(*c, *o);
  }
}

}  // namespace

ColliderRegistry::ColliderRegistry(PhysicsWorld& w) : world(w) {
  // Room for a busy level's colliders (bricks coming and going, a landmark shown piece by piece).
  entries.reserve(2048);
  deliverScratch.reserve(1024);  // a step's events, as many as the world keeps room for
  partsScratch.reserve(64);
  marked.reserve(2048 / 64);
  byBody.Reserve(4096);
}

void ColliderEntry::TransformChanged() {
  registry->Mark(*this);
}

ColliderRegistry::~ColliderRegistry() {
  for (auto& e : entries) {
    e->collider->transform->RemoveWatcher(*e);
    if (e->mover) e->mover->mover.reset();
    // With both pointers cleared, a collider that outlives the registry does nothing in
    // LeaveWorld.
    e->collider->entry = nullptr;
    e->collider->world = nullptr;
  }
}

ColliderEntry* ColliderRegistry::Find(BodyId id) const {
  ColliderEntry* const* e = byBody.Find(id);
  return e ? *e : nullptr;
}

Collider* ColliderRegistry::ColliderOf(BodyId id) const {
  const ColliderEntry* e = Find(id);
  return e ? e->collider : nullptr;
}

BodyMotion ColliderRegistry::WantedMotion(Collider& c) {
  RigidBody* rb = c.rigidBody.Get();
  if (!rb) return BodyMotion::Static;
  if (rb->isKinematic) return BodyMotion::Kinematic;
  // One collider carries a dynamic body; any others on the object follow it kinematically.
  Collider* primary = rb->primary.Get();
  // A primary that is gone or has left the world is replaced by the first collider that asks. With
  // A (primary) and B on one object, removing A lets B turn from Kinematic to Dynamic at its next
  // sync.
  if (!primary || !primary->entry) {
    rb->primary = Ref<Collider>(&c);
    primary = &c;
  }
  return primary == &c ? BodyMotion::Dynamic : BodyMotion::Kinematic;
}

void ColliderRegistry::Add(Collider& c) {
  if (c.entry) return;
  auto e = std::make_unique<ColliderEntry>();
  e->collider = &c;
  e->mover = dynamic_cast<CharacterMover*>(&c);
  e->registry = this;
  e->index = entries.size();
  c.entry = e.get();
  c.world = &world;
  c.transform->AddWatcher(*e);
  entries.push_back(std::move(e));
  // One word holds 64 marks: the 65th entry makes 1 * 64 < 65 true and adds a second word. This
  // must precede SetMark, which does no bounds check.
  if (marked.size() * 64 < entries.size()) marked.push_back(0);
  SetMark(c.entry->index, true);
  CreateBody(*c.entry);
  // WantedMotion picks a primary only for a non-kinematic body part, and movers never ask it; this
  // covers both of those cases.
  if (RigidBody* rb = c.rigidBody.Get(); rb && !rb->primary) rb->primary = Ref<Collider>(&c);
}

void ColliderRegistry::CreateBody(ColliderEntry& e) {
  Collider& c = *e.collider;
  Transform& t = *c.transform;
  e.version = t.Version();
  e.scale = t.GetLossyScale();
  e.key = c.Key();
  e.layer = c.gameObject->layer;
  e.trigger = c.isTrigger;
  e.fresh = true;
  // Stays false until a full Sync has filled in the cached body part fields, so that Unchanged
  // never judges by their defaults.
  e.quick = false;
  if (e.mover) {
    e.mover->mover =
        std::make_unique<CapsuleMover>(world, e.mover->Settings(), t.GetPosition(),
                                       LayerCollisionMatrix::IsValidLayer(e.layer) ? e.layer : 0, &c);
    e.body = e.mover->mover->GetBodyId();
  } else {
    BodyDesc d;
    d.shape = c.BuildShape(e.scale);
    d.position = t.GetPosition();
    d.rotation = t.GetRotation();
    d.motion = e.motion = WantedMotion(c);
    d.isTrigger = c.isTrigger;
    d.layer = e.layer;
    d.userPointer = &c;
    d.debugName = c.gameObject->name;
    if (RigidBody* rb = c.rigidBody.Get()) {
      d.mass = e.mass = rb->mass;
      d.useGravity = e.useGravity = rb->useGravity;
    }
    e.body = world.CreateBody(d);
    e.guided = false;
    if (RigidBody* rb = c.rigidBody.Get(); rb && rb->isGuided && e.body) {
      e.guided = true;
      world.SetGuided(e.body, true);
    }
  }
  // An entry whose shape was rejected gets no slot here but stays registered, so Sync can try
  // again.
  if (e.body) byBody.At(e.body) = &e;
}

void ColliderRegistry::Remove(Collider& c) {
  ColliderEntry* e = c.entry;
  if (!e) return;
  // From here on, events of the current step that name this body find no entry in Deliver and are
  // skipped.
  if (e->body) byBody.Clear(e->body);
  if (e->mover)
    e->mover->mover.reset();
  else if (e->body)
    world.DestroyBody(e->body);
  if (RigidBody* rb = c.rigidBody.Get(); rb && rb->primary.Get() == &c) rb->primary = Ref<Collider>();
  // Must happen before pop_back frees the entry, or the transform would be left with a dangling
  // watcher.
  c.transform->RemoveWatcher(*e);
  const size_t i = e->index, last = entries.size() - 1;
  // With five entries and i = 1, entry 4 moves to slot 1 along with its mark, and bit 4 is
  // cleared. If the removed entry is itself the last, the second call clears the bit the first one
  // copied onto itself.
  SetMark(i, IsMarked(last));  // the last entry takes the removed one's place
  SetMark(last, false);
  entries[i].swap(entries.back());
  entries[i]->index = i;
  entries.pop_back();
  c.entry = nullptr;
  c.world = nullptr;
}

void ColliderRegistry::Sync(Collider& c) {
  if (c.entry) Sync(*c.entry, c.transform->Version());
}

// Compares the cached values with the live ones and calls the world only where they differ. The
// cache is updated with each push, so an edit is applied once.
void ColliderRegistry::Sync(ColliderEntry& e, uint64_t version) {
  Collider& c = *e.collider;
  Transform& t = *c.transform;
  const bool moved = version != e.version;

  if (e.mover) {
    CapsuleMover* m = e.mover->mover.get();
    if (!m) return;
    if (!c.KeyEquals(e.key)) {
      e.key = c.Key();
      m->SetSettings(e.mover->Settings());
    }
    if (c.gameObject->layer != e.layer) {
      e.layer = c.gameObject->layer;
      m->SetLayer(e.layer);
    }
    if (moved) {
      e.version = version;
      m->SetPosition(t.GetPosition());  // placed by someone else: a teleport
    }
    return;
  }

  bool rebuild = false;
  // Scale belongs to the transform, so an unchanged version rules out a scale change and saves the
  // lookup.
  if (moved) {
    const Vector3 scale = t.GetLossyScale();
    if (!(scale == e.scale)) {
      e.scale = scale;
      rebuild = true;
    }
  }
  if (!c.KeyEquals(e.key)) {
    e.key = c.Key();
    rebuild = true;
  }
  // The new key and scale are already stored, so a rejected shape is not tried again at every
  // step.
  if (!e.body) {
    if (rebuild) CreateBody(e);  // a rejected shape is retried once it changes
    return;
  }
  if (rebuild) world.SetShape(e.body, c.BuildShape(e.scale));

  if (const BodyMotion motion = WantedMotion(c); motion != e.motion) {
    e.motion = motion;
    world.SetMotion(e.body, motion);
  }
  if (c.isTrigger != e.trigger) {
    e.trigger = c.isTrigger;
    world.SetTrigger(e.body, e.trigger);
  }
  if (c.gameObject->layer != e.layer) {
    e.layer = c.gameObject->layer;
    world.SetLayer(e.body, e.layer);
  }
  // Remembered for Unchanged and NeedsLookEveryStep. Movers and entries without a body return
  // earlier, so their quick flag stays false and they get a full sync every time.
  e.rigidBody = c.rigidBody.Get();
  e.kinematic = e.rigidBody && e.rigidBody->isKinematic;
  e.quick = e.motion != BodyMotion::Dynamic;
  if (RigidBody* rb = c.rigidBody.Get()) {
    if (rb->useGravity != e.useGravity) {
      e.useGravity = rb->useGravity;
      world.SetUseGravity(e.body, e.useGravity);
    }
    if (rb->mass != e.mass) {
      e.mass = rb->mass;
      world.SetMass(e.body, e.mass);
    }
    if (rb->isGuided != e.guided) {
      e.guided = rb->isGuided;
      world.SetGuided(e.body, e.guided);
    }
  }
  if (moved) {
    e.version = version;
    const Vector3 p = t.GetPosition();
    const Quaternion q = t.GetRotation();
    PhysicsWorld::Impl& impl = world.GetImpl();
    if (BodyRec* rec = impl.Get(e.body)) {
      // A kinematic body 0.4 units from its transform is not teleported; one 1.5 units away is.
      // Rotation does not count towards the distance. For a dynamic body a new version means
      // something other than WriteBack moved the object, so it is placed there directly.
      const bool teleport = e.fresh || e.motion != BodyMotion::Kinematic ||
                            Vector3::Distance(p, PhysicsWorld::Impl::BodyPosition(*rec)) > kTeleportDistance;
      impl.SetBulletPose(*rec, p, q, teleport);
    }
  }
}

bool ColliderRegistry::Unchanged(const ColliderEntry& e, uint64_t version) {
  if (!e.quick || e.fresh) return false;
  const Collider& c = *e.collider;
  if (version != e.version || c.isTrigger != e.trigger || c.gameObject->layer != e.layer) return false;
  const RigidBody* rb = c.rigidBody.Get();
  if (rb != e.rigidBody) return false;
  // Without a body part the collider is static; a kinematic part decides its motion alone.
  if (rb && (!rb->isKinematic || !e.kinematic || rb->useGravity != e.useGravity || rb->mass != e.mass))
    return false;
  return c.KeyEquals(e.key);
}

// An entry for which this is false loses its mark and is not visited again until a watcher sets
// it.
bool ColliderRegistry::NeedsLookEveryStep(const ColliderEntry& e) {
  // A dynamic part's other colliders follow the primary one, which may change without an edit.
  return !e.quick || !e.collider->shapeWatched || (e.rigidBody && !e.kinematic);
}

void ColliderRegistry::BeforeStep() {
  // Syncing changes no transform and no watched field, so no mark appears during the loop.
  for (size_t w = 0; w < marked.size(); ++w) {
    // Works on a copy of the word, so SetMark may rewrite the original. Each round takes the
    // lowest set bit and drops it: marked[1] = 0b101 visits entries 64 and 66.
    for (uint64_t bits = marked[w]; bits; bits &= bits - 1) {
      const size_t i = w * 64 + static_cast<size_t>(__builtin_ctzll(bits));
      ColliderEntry& e = *entries[i];
      const uint64_t version = e.collider->transform->Version();
      if (!Unchanged(e, version)) Sync(e, version);
      // Cleared only after Sync, which reads it to decide on a teleport.
      e.fresh = false;
      SetMark(i, NeedsLookEveryStep(e));
    }
  }
}

void ColliderRegistry::MoverMoved(CharacterMover& m) {
  ColliderEntry* e = m.entry;
  if (!e || !m.mover) return;
  Transform& t = *m.transform;
  t.SetPosition(m.mover->GetPosition());
  e->version = t.Version();
}

void ColliderRegistry::WriteBack() {
  PhysicsWorld::Impl& impl = world.GetImpl();
  const auto& dynamicBodies = impl.world.getNonStaticRigidBodies();
  for (int i = 0; i < dynamicBodies.size(); ++i) {
    const BodyRec* rec = PhysicsWorld::Impl::RecOf(dynamicBodies[i]);
    // Bodies whose pose was not updated in this step are skipped, which leaves their transforms
    // untouched.
    if (!rec || rec->poseVersion != impl.stepCount) continue;
    ColliderEntry* e = Find(rec->id);
    // Bullet's non-static list includes kinematic bodies, whose transforms lead instead of follow.
    // Mover entries keep the default Static motion and drop out here too.
    if (!e || e->motion != BodyMotion::Dynamic) continue;
    Transform& t = *e->collider->transform;
    t.SetPosition(PhysicsWorld::Impl::BodyPosition(*rec));  // GetPosition and GetRotation, looked up once
    t.SetRotation(FromBt(rec->body->getWorldTransform().getRotation()));
    // Dynamic entries are synced before every step; without the new version each would be
    // teleported to its own pose.
    e->version = t.Version();
  }
}

Vector3 ColliderRegistry::VelocityOf(const Collider& c) const {
  if (const auto* m = dynamic_cast<const CharacterMover*>(&c)) return m->GetVelocity();
  const BodyId b = c.GetBodyId();
  return b ? world.GetVelocity(b) : Vector3{};
}

Collision ColliderRegistry::MakeCollision(Collider& receiver, Collider& other, Vector3 point,
                                          Vector3 normal) const {
  Collision col;
  col.gameObject = other.gameObject;
  col.transform = other.transform;
  col.collider = &other;
  col.rigidbody = other.GetAttachedRigidbody();
  col.thisCollider = &receiver;
  col.point = point;
  col.normal = normal;
  // Velocities are read at delivery, after the step. If the other side moves at 3 along x and the
  // receiver at 1, the receiver gets 2 and the opposite Collision gets -2.
  col.relativeVelocity = VelocityOf(other) - VelocityOf(receiver);
  return col;
}

void ColliderRegistry::Deliver() {
  // A copy: handlers may change the world. The storage is reused from step to step.
  std::vector<ContactEvent> events;
  // Swapping into locals leaves the members empty, so a handler that caused another delivery would
  // not overwrite the lists being walked.
  events.swap(deliverScratch);
  std::vector<Ref<Component>> parts;
  parts.swap(partsScratch);
  events.assign(world.Events().begin(), world.Events().end());
  for (const ContactEvent& ev : events) {
    // Looked up anew for each event, because handlers of an earlier one may have removed a
    // collider and freed its entry.
    ColliderEntry* ea = Find(ev.a);
    ColliderEntry* eb = Find(ev.b);
    if (!ea || !eb) continue;
    // The entries may be freed by the first side's handlers, so the second call works from Refs
    // and not from ea or eb.
    const Ref<Collider> a(ea->collider);
    const Ref<Collider> b(eb->collider);
    if (ev.kind == ContactKind::TriggerEnter) {
      auto trigger = [](Component& part, Collider& other) { part.OnTriggerEnter(other); };
      SendToParts(parts, a, b, trigger);
      SendToParts(parts, b, a, trigger);
    } else {
      // Both sides are built before any handler runs, so what A's handlers do to velocities does
      // not show in B's Collision. The event's normal points towards A and is negated for B.
      Collision forA = MakeCollision(*ea->collider, *eb->collider, ev.point, ev.normal);
      Collision forB = MakeCollision(*eb->collider, *ea->collider, ev.point, -ev.normal);
      auto collide = [](Collision& col) {
        return [&col](Component& part, Collider& other) {
          col.rigidbody = other.GetAttachedRigidbody();  // refreshed: an earlier handler may have removed it
          part.OnCollisionEnter(col);
        };
      };
      SendToParts(parts, a, b, collide(forA));
      SendToParts(parts, b, a, collide(forB));
    }
  }
  deliverScratch.swap(events);
  parts.clear();  // lets go of the parts' tokens, keeps the storage
  partsScratch.swap(parts);
}

void ColliderRegistry::AfterStep() {
  // Poses go first, so that handlers see transforms that already match the finished step.
  WriteBack();
  Deliver();
}
