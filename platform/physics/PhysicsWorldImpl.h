#pragma once
// Internal to platform/physics: the Bullet side of PhysicsWorld. Game code never includes this.
#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Recycler.h"
#include "platform/physics/CapsuleBoxCollision.h"
#include "platform/physics/IdSlots.h"
#include "platform/physics/LayerCollisionMatrix.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RestingBroadphase.h"
#include "platform/physics/SolverRows.h"

class CapsuleMover;

inline btVector3 ToBt(Vector3 v) {
  return {v.x, v.y, v.z};
}
inline Vector3 FromBt(const btVector3& v) {
  return {v.x(), v.y(), v.z()};
}
inline btQuaternion ToBt(Quaternion q) {
  return {q.x, q.y, q.z, q.w};
}
inline Quaternion FromBt(const btQuaternion& q) {
  return {q.x(), q.y(), q.z(), q.w()};
}

/// One body of the world. "Applied" fields describe what Bullet holds now; "wanted" fields are
/// what the next step will apply.
struct BodyRec : RecycledStorage {
  BodyId id = kNoBody;
  void* userPointer = nullptr;
  std::string debugName;
  bool isMover = false;
  CapsuleMover* mover = nullptr;

  // applied
  BodyMotion motion = BodyMotion::Static;
  bool trigger = false;
  int layer = 0;
  bool inWorld = false;
  bool addQueued = false;  ///< static or kinematic body waiting to enter Bullet (see FlushAdds)
  /// Static or kinematic body in the world whose broadphase box was made from its world
  /// transform as it is now (what Bullet would make of it again).
  bool boxCurrent = false;

  // wanted
  BodyMotion wantMotion = BodyMotion::Static;
  bool wantTrigger = false;
  int wantLayer = 0;
  bool enabled = true;
  bool changeQueued = false;

  bool useGravity = true;
  float mass = 1.0f;
  Vector3 center;  ///< shape offset from the body origin (local)

  // static and kinematic bodies: awake only in steps in which they move
  bool kinematicMoved = false;  ///< moved (or added) since the last step
  bool kinematicAwake = false;  ///< currently ACTIVE in Bullet
  uint64_t velocityStep = 0;    ///< step that consumes the last SetVelocity (kept across a motion change)
  uint64_t movedStep = 0;       ///< last step in which a kinematic body moved
  uint64_t poseVersion = 0;     ///< last step that moved a dynamic body
  bool guided = false;          ///< see PhysicsWorld::SetGuided
  uint64_t placedForStep = 0;   ///< a dynamic body placed by the game: the step that follows

  // forces gathered until the next step
  bool forceQueued = false;
  btVector3 force{0, 0, 0};
  btVector3 acceleration{0, 0, 0};
  btVector3 impulse{0, 0, 0};
  btVector3 velocityChange{0, 0, 0};

  std::unique_ptr<btTriangleMesh> mesh;  // declared before the shape that points into it
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btRigidBody> body;

  bool IsStaticLike() const { return motion == BodyMotion::Static && !isMover; }
};

/// A pair touching after a step, normalised so that a < b.
struct TouchPair {
  BodyId a = kNoBody;
  BodyId b = kNoBody;
  float distance = 0;
  Vector3 point;
  Vector3 normal;  ///< from b towards a
  bool trigger = false;
};

class PhysicsWorld::Impl {
 public:
  Impl();
  ~Impl();

  BodyRec* Get(BodyId id) const;
  static BodyRec* RecOf(const btCollisionObject* object);

  BodyId Create(const BodyDesc& desc, bool isMover);
  void Destroy(BodyId id);

  /// Whether the pair may touch and report (see PhysicsWorld's pair rules).
  bool EventPairAllowed(const BodyRec& a, const BodyRec& b) const;
  /// Whether Bullet should keep a broadphase pair (movers pair only with dynamic solids).
  bool BroadphasePairAllowed(const BodyRec& a, const BodyRec& b) const;
  /// Whether a mover's sweep stops at `other`.
  bool MoverBlockedBy(const BodyRec& mover, const BodyRec& other) const;

  /// Dynamic bodies enter Bullet at once; static and kinematic ones are queued and enter in a
  /// scrambled order at the next FlushAdds, so a field laid out row by row still gives a balanced
  /// tree. Everything that reads Bullet (steps, queries, mover moves) flushes first.
  void AddToWorld(BodyRec& rec);
  void RemoveFromWorld(BodyRec& rec);
  void FlushAdds();
  void QueueChange(BodyRec& rec);
  /// Keeps a static or kinematic body awake during the next step.
  void MarkMoved(BodyRec& rec);
  void SetBulletPose(BodyRec& rec, Vector3 position, Quaternion rotation, bool teleport);
  /// The body's position (its origin less the shape's centre offset), as GetPosition gives it.
  static Vector3 BodyPosition(const BodyRec& rec);
  /// Bullet's pose of the body for a unit rotation (the shape's centre offset added).
  btTransform BodyTransform(const BodyRec& rec, Vector3 position, Quaternion rotation) const;

  /// Adds a touch for this step (normal from `second` towards `first`).
  void AddTouch(std::vector<TouchPair>& out, const BodyRec& first, const BodyRec& second, float distance,
                const btVector3& point, const btVector3& normalSecondToFirst) const;
  void ForgetPairsOf(BodyId id);

  /// One step, in its phases.
  void Step(float dt);
  void ApplyQueuedChanges();       ///< layer matrix, motion, trigger and layer changes; queued adds
  void WakeMovedBodies(float dt);  ///< static and kinematic bodies moved since the last step
  void ApplyForces();              ///< forces gathered since the last step
  void Simulate(float dt);         ///< Bullet's step; dynamic bodies that moved
  void GatherTouches();            ///< touching pairs of this step into touchScratch, sorted
  void RaiseEntryEvents();         ///< new pairs become events; the pairs become `touching`
  /// Room in Bullet's and our own per-step lists for a busy level, so that play does not grow them.
  void SetAsideRoom();

  btDefaultCollisionConfiguration config;
  CapsuleBoxCollision::CreateFunc capsuleBox;  ///< registered on the dispatcher for both orders
  /// Bullet's dispatcher, with what the near callback needs to pass over a guided body's pairs.
  struct Dispatcher : btCollisionDispatcher {
    using btCollisionDispatcher::btCollisionDispatcher;
    uint64_t step = 0;          ///< the step being simulated
    bool anyGuided = false;     ///< some body is guided: pairs need a look
    btManifoldArray manifolds;  ///< scratch: a skipped pair's manifolds, to empty them
  } dispatcher{&config};
  /// Bullet's narrowphase for one pair, except the pairs of a guided body placed for this step
  /// with a body that is not free to move (see PhysicsWorld::SetGuided).
  static void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                           const btDispatcherInfo& info);
  RestingBroadphase broadphase;
  /// Bullet's solver with room in its work lists for a busy step (a landmark coming down), so
  /// play does not grow them.
  struct RoomySolver : btSequentialImpulseConstraintSolver {
    RoomySolver() {
      m_tmpSolverBodyPool.reserve(512);
      m_tmpSolverContactConstraintPool.reserve(2048);
      m_tmpSolverContactFrictionConstraintPool.reserve(4096);
      m_orderTmpConstraintPool.reserve(2048);
      m_orderFrictionConstraintPool.reserve(4096);
      penetrating.reserve(2048);
    }
    /// One of Bullet's solver iterations over contacts and their friction, as Bullet does it (all
    /// contact rows, then the friction rows within the limits their contacts allow), calling our
    /// rows directly; anything else it may hold (joints, rolling friction, a shuffled or
    /// interleaved order) goes to Bullet's own.
    btScalar solveSingleIteration(int iteration, btCollisionObject** bodies, int numBodies,
                                  btPersistentManifold** manifolds, int numManifolds,
                                  btTypedConstraint** constraints, int numConstraints,
                                  const btContactSolverInfo& info, btIDebugDraw* draw) override;
    /// Bullet's penetration pass over only the contact rows it can change: the others return
    /// nothing and push nothing, but a batch of islands passed over all of them ten times.
    void solveGroupCacheFriendlySplitImpulseIterations(btCollisionObject** bodies, int numBodies,
                                                       btPersistentManifold** manifolds, int numManifolds,
                                                       btTypedConstraint** constraints, int numConstraints,
                                                       const btContactSolverInfo& info,
                                                       btIDebugDraw* draw) override;
    btAlignedObjectArray<int> penetrating;  ///< rows of the contact pool, in the solver's order
  } solver;
  /// Bullet's batching of small simulation islands for the solver, with its lists made once: a
  /// call per island costs more than its rows when a demolition has fifty pieces in the air.
  struct IslandBatch : btSimulationIslandManager::IslandCallback {
    btConstraintSolver* solver = nullptr;
    btContactSolverInfo* info = nullptr;
    btDispatcher* dispatcher = nullptr;
    btAlignedObjectArray<btCollisionObject*> bodies;
    btAlignedObjectArray<btPersistentManifold*> manifolds;
    void processIsland(btCollisionObject** islandBodies, int bodyCount,
                       btPersistentManifold** islandManifolds, int manifoldCount, int islandId) override;
    void Solve();
  };
  /// Bullet's world, passing over its continuous-collision pass while no body asks for it (Bullet
  /// would still predict every awake body's motion for it), predicting only what something reads,
  /// and solving small islands in batches through lists with room set aside.
  struct DynamicsWorld : btDiscreteDynamicsWorld {
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    void createPredictiveContacts(btScalar timeStep) override;
    void predictUnconstraintMotion(btScalar timeStep) override;
    void solveConstraints(btContactSolverInfo& solverInfo) override;
    IslandBatch islands;
  } world{&dispatcher, &broadphase, &solver, &config};

  struct PairFilter : btOverlapFilterCallback {
    const Impl* impl = nullptr;
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
  } filter;

  IdSlots<BodyId, std::unique_ptr<BodyRec>> bodies;  ///< null once destroyed
  int liveBodies = 0;
  BodyId firstSceneId = 1;          ///< the next id when the world was last empty
  int guidedBodies = 0;             ///< bodies with the guided flag
  uint64_t staticSolidVersion = 0;  ///< bumped when a static solid body enters or leaves the world
  LayerCollisionMatrix layers;
  /// Layer pairs whose contacts someone listens to: elsewhere only pairs with a dynamic solid form.
  LayerCollisionMatrix restingContacts;
  bool layersChanged = false;
  float contactOffset = 0.01f;
  float fallLimit = -1000.0f;
  uint64_t stepCount = 0;
  /// Bumped by everything that may change what a query finds (poses, bodies entering or leaving,
  /// a step, the layer matrix): a mover reuses its last touch test while it stays the same.
  uint64_t worldEdits = 0;

  std::vector<BodyId> queuedAdds;
  std::vector<BodyId> flushingAdds;  // the adds being flushed; kept for its storage
  std::vector<BodyId> queuedChanges;
  std::vector<BodyId> movedKinematic;
  std::vector<BodyId> awakeKinematic;
  std::vector<BodyId> forced;
  std::vector<CapsuleMover*> movers;                ///< sorted by body id
  std::vector<TouchPair> moverHits;                 ///< hits of mover sweeps since the last step
  std::vector<std::pair<BodyId, BodyId>> touching;  ///< sorted pairs touching after the last step
  // Touching pairs of two static or kinematic bodies that did not move (GatherTouches): this
  // step's and the last step's in Bullet's manifold order, and the last one sorted.
  std::vector<std::pair<BodyId, BodyId>> restingPairs;
  std::vector<std::pair<BodyId, BodyId>> restingPairsBefore;
  std::vector<std::pair<BodyId, BodyId>> restingSorted;
  std::vector<ContactEvent> events;
  // Scratch lists of Step, kept so that steps reuse their storage.
  std::vector<BodyId> stillAwakeScratch;
  std::vector<btRigidBody*> placedGuided;  ///< guided bodies left out of the step being simulated
  std::vector<TouchPair> touchScratch;
  std::vector<std::pair<BodyId, BodyId>> touchingScratch;
  std::vector<BodyId> overlapScratch;  ///< CheckSphere's answer
};
