#pragma once
// Internal to platform/physics: ties enabled Collider parts to bodies of the PhysicsWorld.
#include <memory>
#include <vector>

#include "platform/physics/Collider.h"
#include "platform/physics/IdSlots.h"

class CharacterMover;
struct Collision;

/// Book-keeping of one enabled collider. The fields read before every step come first and
/// share one cache line, so that an unchanged collider costs about one line of its own.
struct alignas(64) ColliderEntry {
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
  bool shapeSnapped = false;          ///< the bytes below hold the shape fields that matched `key`
  unsigned char shapeBytes[24] = {};  ///< `center`, then the collider type's watched fields

  CharacterMover* mover = nullptr;  ///< set for character movers
  BodyId body = kNoBody;            ///< kNoBody when its shape was rejected
  size_t index = 0;                 ///< position in the registry's list
  BodyMotion motion = BodyMotion::Static;
  Vector3 scale{1, 1, 1};
  ShapeKey key;
};

/// The colliders of a scene and their bodies: registers them while enabled, pushes edits of
/// their fields and transforms to the world before each step, writes dynamic poses back after
/// it and delivers the step's entry events to the parts of both objects.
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
  /// Before a step: syncs every collider.
  void BeforeStep();
  /// After a step: writes dynamic poses back to their objects, then delivers the events.
  void AfterStep();
  /// A mover moved: its object follows.
  void MoverMoved(CharacterMover& mover);

  Collider* ColliderOf(BodyId id) const;
  int Count() const { return static_cast<int>(entries.size()); }
  static BodyId BodyOf(const ColliderEntry& e) { return e.body; }

 private:
  ColliderEntry* Find(BodyId id) const;
  void Sync(ColliderEntry& e);
  /// True when nothing Sync looks at differs from what it applied last (static and kinematic
  /// colliders only; movers, dynamic and shapeless bodies always take the full sync).
  static bool Unchanged(const ColliderEntry& e);
  static void SnapShape(ColliderEntry& e);
  static bool ShapeUnchanged(const ColliderEntry& e);
  void CreateBody(ColliderEntry& e);
  BodyMotion WantedMotion(Collider& c);
  void WriteBack();
  void Deliver();
  Vector3 VelocityOf(const Collider& c) const;
  Collision MakeCollision(Collider& receiver, Collider& other, Vector3 point, Vector3 normal) const;

  PhysicsWorld& world;
  std::vector<std::unique_ptr<ColliderEntry>> entries;
  IdSlots<BodyId, ColliderEntry*> byBody;
  std::vector<ContactEvent> deliverScratch;  ///< storage of Deliver's copy of the events
  std::vector<Ref<Component>> partsScratch;  ///< storage of Deliver's list of a receiver's parts
};
