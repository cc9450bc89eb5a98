#pragma once
// Internal to platform/physics: ties enabled Collider parts to bodies of the PhysicsWorld.
#include <memory>
#include <vector>

#include "platform/core/Recycler.h"
#include "platform/core/TransformWatcher.h"
#include "platform/physics/Collider.h"
#include "platform/physics/IdSlots.h"

class CharacterMover;
struct Collision;

/// Book-keeping of one enabled collider. It watches the collider's transform, so that edits of
/// the transform (or an ancestor) and of the watched fields of the collider, its body part and its
/// object mark it for the next step.
struct ColliderEntry final : TransformWatcher, RecycledStorage {
  void TransformChanged() override;

  ColliderRegistry* registry = nullptr;
  Collider* collider = nullptr;  ///< registered while enabled; removed before it dies
  uint64_t version = 0;          ///< transform version last synced
  // What the last full sync saw of the body part, so that an unchanged collider is passed over
  // with a few compares (Unchanged).
  const RigidBody* rigidBody = nullptr;  ///< compared only, never followed
  float mass = 1.0f;
  int layer = 0;
  bool quick = false;  ///< static or kinematic with a body: may be passed over when unchanged
  bool fresh = true;   ///< not stepped yet: its first move is a teleport
  bool trigger = false;
  bool kinematic = false;
  bool useGravity = true;
  bool guided = false;

  CharacterMover* mover = nullptr;  ///< set for character movers
  BodyId body = kNoBody;            ///< kNoBody when its shape was rejected
  size_t index = 0;                 ///< position in the registry's list
  BodyMotion motion = BodyMotion::Static;
  Vector3 scale{1, 1, 1};
  ShapeKey key;
};

/// The colliders of a scene and their bodies: registers them while enabled, pushes edits of
/// their fields and transforms to the world before each step, writes dynamic poses back after
/// it and delivers the step's entry events to the parts of both objects. Before a step it looks
/// only at the marked colliders (edited since the last step) and at those that need a look every
/// step (movers, dynamic and shapeless bodies, shapes without watched fields), in list order.
class ColliderRegistry {
 public:
  explicit ColliderRegistry(PhysicsWorld& world);
  ~ColliderRegistry();
  ColliderRegistry(const ColliderRegistry&) = delete;
  ColliderRegistry& operator=(const ColliderRegistry&) = delete;

  void Add(Collider& collider);
  void Remove(Collider& collider);
  /// Pushes this collider's fields and transform to its body now.
  void Sync(Collider& collider);
  /// Before a step: syncs every marked collider.
  void BeforeStep();
  /// Something the collider's sync looks at may have changed.
  void Mark(const ColliderEntry& e) { marked[e.index >> 6] |= Bit(e.index); }
  /// After a step: writes dynamic poses back to their objects, then delivers the events.
  void AfterStep();
  /// A mover moved: its object follows.
  void MoverMoved(CharacterMover& mover);

  Collider* ColliderOf(BodyId id) const;
  int Count() const { return static_cast<int>(entries.size()); }
  static BodyId BodyOf(const ColliderEntry& e) { return e.body; }

 private:
  ColliderEntry* Find(BodyId id) const;
  /// `version`: the collider's transform version now.
  void Sync(ColliderEntry& e, uint64_t version);
  /// True when nothing Sync looks at differs from what it applied last (static and kinematic
  /// colliders only; movers, dynamic and shapeless bodies always take the full sync).
  static bool Unchanged(const ColliderEntry& e, uint64_t version);
  /// True when an unedited collider may still differ from its body at the next step.
  static bool NeedsLookEveryStep(const ColliderEntry& e);
  static uint64_t Bit(size_t index) { return uint64_t{1} << (index & 63); }
  bool IsMarked(size_t index) const { return (marked[index >> 6] & Bit(index)) != 0; }
  void SetMark(size_t index, bool on) {
    if (on)
      marked[index >> 6] |= Bit(index);
    else
      marked[index >> 6] &= ~Bit(index);
  }
  void CreateBody(ColliderEntry& e);
  BodyMotion WantedMotion(Collider& c);
  void WriteBack();
  void Deliver();
  Vector3 VelocityOf(const Collider& c) const;
  Collision MakeCollision(Collider& receiver, Collider& other, Vector3 point, Vector3 normal) const;

  PhysicsWorld& world;
  std::vector<std::unique_ptr<ColliderEntry>> entries;
  std::vector<uint64_t> marked;  ///< one bit per entry, by list position
  IdSlots<BodyId, ColliderEntry*> byBody;
  std::vector<ContactEvent> deliverScratch;  ///< storage of Deliver's copy of the events
  std::vector<Ref<Component>> partsScratch;  ///< storage of Deliver's list of a receiver's parts
};
