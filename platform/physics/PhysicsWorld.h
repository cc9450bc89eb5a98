#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/EngineSystem.h"
#include "platform/core/Quaternion.h"
#include "platform/core/Vector3.h"

/// Stable id of a body in a PhysicsWorld: increases with every creation and is never reused,
/// so sorting by id gives creation order. 0 names no body.
using BodyId = uint32_t;
inline constexpr BodyId kNoBody = 0;

enum class ShapeType { Box, Sphere, Capsule, TriangleMesh };

/// Collision shape of a body in the body's local space. Sizes are already scaled.
struct ShapeDesc {
  ShapeType type = ShapeType::Box;
  Vector3 size{1, 1, 1};  ///< Box: full edge lengths [units], each > 0
  float radius = 0.5f;    ///< Sphere and Capsule [units], > 0
  float height =
      2.0f;        ///< Capsule: total length including both caps [units]; below 2 * radius it is a sphere
  int axis = 1;    ///< Capsule: local axis of its length (0 x, 1 y, 2 z)
  Vector3 center;  ///< offset of the shape from the body origin, in local space [units]
  std::vector<Vector3> vertices;  ///< TriangleMesh: local positions
  std::vector<int> indices;       ///< TriangleMesh: three per triangle
};

/// Static: never moves by itself (a collider without a rigid body). Kinematic: moved only by
/// SetPose, pushes dynamic bodies, never pushed. Dynamic: simulated.
enum class BodyMotion { Static, Kinematic, Dynamic };

/// How AddForce interprets its vector: Force [mass*units/s^2] and Acceleration [units/s^2] act over
/// one step (mass divides a force, not an acceleration), Impulse [mass*units/s] and VelocityChange
/// [units/s] change the velocity at once (mass divides an impulse, not a velocity change).
enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

/// Everything needed to create a body. Create bodies at their final pose: adding many bodies on
/// one spot is slow in the broadphase.
struct BodyDesc {
  ShapeDesc shape;
  Vector3 position;  ///< body origin, world [units]
  Quaternion rotation;
  BodyMotion motion = BodyMotion::Static;
  float mass = 1.0f;  ///< dynamic bodies [mass units], > 0
  bool isTrigger = false;
  bool useGravity = true;
  int layer = 0;  ///< [0, 31]
  void* userPointer = nullptr;
  std::string debugName;  ///< names the body in error messages
};

enum class ContactKind { TriggerEnter, CollisionEnter };

/// A pair that started touching in the last step. `a` < `b` always.
struct ContactEvent {
  ContactKind kind = ContactKind::CollisionEnter;
  BodyId a = kNoBody;
  BodyId b = kNoBody;
  Vector3 point;   ///< a contact point, world [units]
  Vector3 normal;  ///< unit normal pointing from b towards a
};

/// Bullet rigid-body world stepped with a fixed step that the caller gives (no wall clock).
///
/// Pair rules (which pairs generate contacts and events):
///  - layers must collide (IgnoreLayerCollision);
///  - two triggers never meet; a trigger meets every non-static solid (kinematic, dynamic, movers);
///  - two solids meet unless both are static; only pairs with a dynamic body get a physical response;
///  - two bodies of which neither is dynamic nor a mover do not meet on layers whose contacts are
///    ignored (IgnoreLayerContacts).
/// Character movers (CapsuleMover) are kinematic capsules whose events come from their own sweeps
/// and a touch probe after each step (see docs/PHYSICS.md).
///
/// Events: after each step the touching pairs (contact distance <= contactOffset) are compared
/// with the previous step's; each new pair gives one event, ordered by (a, b).
class ColliderRegistry;

class PhysicsWorld : public EngineSystem {
 public:
  PhysicsWorld();
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // --- bodies --------------------------------------------------------------------------------
  /// New body, enabled. Returns kNoBody (and logs an error) for a degenerate shape or pose.
  BodyId CreateBody(const BodyDesc& desc);
  void DestroyBody(BodyId id);
  bool IsValid(BodyId id) const;
  /// Replaces the shape, keeping the body origin and its pairs. False (and a logged error) for a
  /// degenerate shape; the old shape stays then.
  bool SetShape(BodyId id, const ShapeDesc& shape);
  /// Removes the body from the world at once (no contacts, no queries) or puts it back. A pair
  /// that touched before the body was disabled counts as new when it touches again.
  void SetEnabled(BodyId id, bool enabled);
  bool IsEnabled(BodyId id) const;

  /// Motion, trigger flag and layer changes take effect at the start of the next step.
  void SetMotion(BodyId id, BodyMotion motion);
  void SetKinematic(BodyId id, bool kinematic);  ///< Kinematic or Dynamic
  void SetTrigger(BodyId id, bool trigger);
  void SetLayer(BodyId id, int layer);
  /// Values as they will be at the next step (pending changes included).
  BodyMotion GetMotion(BodyId id) const;
  int GetLayer(BodyId id) const;

  void SetUseGravity(BodyId id, bool useGravity);
  /// A guided dynamic body is one the game places (a tween flying it to a spot where it will
  /// stop). In a step that follows such a placement it still pushes the free dynamic bodies in
  /// its way, but it makes no contact, and reports none, with static or kinematic bodies or with
  /// other guided bodies placed for that step: the game overrides its pose anyway, so those
  /// contacts could only change a velocity nobody sees. In such a step Bullet neither applies
  /// gravity to it nor moves it. Unplaced it is an ordinary dynamic body.
  void SetGuided(BodyId id, bool guided);
  bool IsGuided(BodyId id) const;
  void SetMass(BodyId id, float mass);
  void* GetUserPointer(BodyId id) const;
  void SetUserPointer(BodyId id, void* userPointer);

  /// Moves the body origin. Kinematic bodies travel there during the next step (they push what
  /// is in the way); static and dynamic bodies are placed at once.
  void SetPose(BodyId id, Vector3 position, Quaternion rotation);
  /// Places the body at once without sweeping (no velocity from the jump).
  void TeleportPose(BodyId id, Vector3 position, Quaternion rotation);
  Vector3 GetPosition(BodyId id) const;
  Quaternion GetRotation(BodyId id) const;
  /// Bumps whenever the body was moved by the simulation (dynamic bodies only).
  uint64_t PoseVersion(BodyId id) const;

  Vector3 GetVelocity(BodyId id) const;  ///< [units/s]
  void SetVelocity(BodyId id, Vector3 velocity);
  Vector3 GetAngularVelocity(BodyId id) const;  ///< [rad/s]
  void SetAngularVelocity(BodyId id, Vector3 velocity);
  float SqrSpeed(BodyId id) const;  ///< squared linear speed [units^2/s^2]
  bool IsSleeping(BodyId id) const;
  void WakeUp(BodyId id);

  /// Dynamic bodies only; others ignore it. Forces act during the next step.
  void AddForce(BodyId id, Vector3 force, ForceMode mode = ForceMode::Force);
  /// Pushes the body away from `centre` with force * (1 - distance / radius) (ForceMode::Force,
  /// so it acts over one step); nothing at or beyond `radius`. With an upwards modifier the push
  /// direction is taken from a centre that many units lower.
  void AddExplosionForce(BodyId id, float force, Vector3 centre, float radius, float upwardsModifier = 0.0f,
                         ForceMode mode = ForceMode::Force);

  // --- queries -------------------------------------------------------------------------------
  /// Enabled bodies whose shape touches or lies inside the sphere and whose layer is in
  /// `layerMask`, in id order.
  std::vector<BodyId> OverlapSphere(Vector3 centre, float radius, uint32_t layerMask = 0xFFFFFFFFu,
                                    bool includeTriggers = true) const;
  /// The same into `out` (replaced), for callers that ask every step.
  void OverlapSphere(Vector3 centre, float radius, std::vector<BodyId>& out, uint32_t layerMask = 0xFFFFFFFFu,
                     bool includeTriggers = true) const;
  /// Whether OverlapSphere would find anything.
  bool CheckSphere(Vector3 centre, float radius, uint32_t layerMask = 0xFFFFFFFFu,
                   bool includeTriggers = true) const;

  // --- layers --------------------------------------------------------------------------------
  /// Every pair of layers collides unless ignored here. Takes effect at the next step.
  void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
  bool GetIgnoreLayerCollision(int layerA, int layerB) const;
  /// Bodies on these layers still block movers and push and stop dynamic bodies, but two bodies
  /// of which neither is dynamic nor a mover, and a trigger with anything, form no pair and report
  /// nothing: for contacts nobody listens to (a built landmark's blocks among themselves and with
  /// the floor, kinematic characters against the floor, a falling brick in a build site's trigger
  /// volume). Takes effect at the next step.
  void IgnoreLayerContacts(int layerA, int layerB, bool ignore = true);
  bool GetIgnoreLayerContacts(int layerA, int layerB) const;

  // --- stepping ------------------------------------------------------------------------------
  /// One simulation step of `dt` seconds (typically 0.02), then the contact diff.
  void Step(float dt);
  /// Entry events of the last step, ordered by (a, b). Valid until the next Step.
  const std::vector<ContactEvent>& Events() const;

  void SetGravity(Vector3 gravity);  ///< [units/s^2], default (0, -9.81, 0)
  Vector3 GetGravity() const;
  /// A dynamic body whose origin falls below this height has left the world: it stops where it
  /// is (no velocity, asleep) instead of falling and being simulated for ever. Default -1000;
  /// non-finite values are refused.
  void SetFallLimit(float y);
  float GetFallLimit() const;
  /// Contact points at most this far apart count as touching [units]. 0.01.
  float GetContactOffset() const;

  // --- statistics (benchmarks, tests) --------------------------------------------------------
  int BodyCount() const;
  /// Changes whenever a static, solid (not trigger) body enters or leaves the world, including
  /// through a change of motion or trigger; lets navigation look for new geometry only then.
  uint64_t StaticSolidVersion() const;
  /// Bodies that Bullet simulates or collides this step (awake dynamic and moving kinematic).
  int AwakeBodyCount() const;
  /// Broadphase pairs currently stored.
  int PairCount() const;

  // --- engine system -------------------------------------------------------------------------
  /// The engine's physics world, added on first use.
  static PhysicsWorld& Of(Engine& engine);
  /// Syncs the colliders' fields and transforms to their bodies, steps, writes dynamic poses
  /// back to their objects, then sends OnTriggerEnter / OnCollisionEnter to the parts of both
  /// objects of every new pair (ordered by body id).
  void FixedStep(Engine& engine, float dt) override;
  /// Applies the scene settings' "physics" entry when there is one: {"gravity": [x, y, z],
  /// "ignoreLayerCollisions": [["BrickBuild", "Character"], ...]} (the matrix starts from all
  /// layers colliding).
  void SceneLoaded(Engine& engine) override;
  FramePhase Phase() const override { return FramePhase::Physics; }
  ColliderRegistry& Colliders() { return *colliders; }

  class Impl;
  Impl& GetImpl() { return *impl; }
  const Impl& GetImpl() const { return *impl; }

 private:
  /// The bodies a sphere overlaps into `out`, in the broadphase's order; the first only if asked.
  void QuerySphere(Vector3 centre, float radius, std::vector<BodyId>& out, uint32_t layerMask,
                   bool includeTriggers, bool firstOnly) const;

  std::unique_ptr<Impl> impl;
  std::unique_ptr<ColliderRegistry> colliders;  // destroyed first: it still talks to the world
};
