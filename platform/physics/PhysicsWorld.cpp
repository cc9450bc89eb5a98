/*
 * Runs a rigid-body world on Bullet: bodies are records addressed by id, each owning its Bullet
 * shape and body. Setters check their input and either act at once or note a wanted state and
 * queue the id. A step then applies the queued changes and additions, wakes moved kinematic
 * bodies, applies the gathered forces, simulates, and turns contacts into entry events. Static and
 * kinematic bodies stand in the broadphase but not in Bullet's object list, so their velocities
 * and sleep are handled here.
 */
#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/physics/BulletMemory.h"
#include "platform/physics/CapsuleMover.h"
#include "platform/physics/ColliderRegistry.h"
#include "platform/physics/PhysicsWorldImpl.h"
#include "platform/physics/SphereOverlap.h"

namespace {

// A box side or a radius at or below this is taken as degenerate, and the shape is refused.
constexpr float kMinSize = 1e-6f;

bool Finite(float v) {
  return std::isfinite(v);
}
bool Finite(Quaternion q) {
  return Finite(q.x) && Finite(q.y) && Finite(q.z) && Finite(q.w);
}

/// Unit rotation, or false for a rotation that cannot be normalised.
bool NormaliseRotation(Quaternion& q) {
  if (!Finite(q)) return false;
  const float len2 = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
  // A quaternion this close to zero has no direction to scale to length 1. As an example of the
  // rest, (0, 0, 0, 2) has len2 = 4 and inv = 0.5, and becomes (0, 0, 0, 1).
  if (!(len2 > 1e-12f)) return false;
  const float inv = 1.0f / std::sqrt(len2);
  q = {q.x * inv, q.y * inv, q.z * inv, q.w * inv};
  return true;
}

/// Builds the Bullet shape, or returns null with the reason in `error`.
std::unique_ptr<btCollisionShape> BuildShape(const ShapeDesc& s, std::unique_ptr<btTriangleMesh>& meshOut,
                                             std::string& error) {
  if (!s.center.IsFinite()) {
    error = "shape centre is not finite";
    return nullptr;
  }
  switch (s.type) {
    case ShapeType::Box: {
      if (!s.size.IsFinite() || !(s.size.x > kMinSize && s.size.y > kMinSize && s.size.z > kMinSize)) {
        error = "box size must be positive and finite";
        return nullptr;
      }
      const btVector3 half = ToBt(s.size * 0.5f);
      auto box = std::make_unique<btBoxShape>(half);
      // Bullet keeps the margin inside the box; a margin larger than the box would invert it.
      const float smallest = std::min({half.x(), half.y(), half.z()});
      // A smallest half extent of 0.05 gives a margin of 0.0125; from 0.16 upwards the margin
      // stays at 0.04.
      box->setMargin(std::min(0.04f, 0.25f * smallest));
      return box;
    }
    case ShapeType::Sphere: {
      if (!Finite(s.radius) || !(s.radius > kMinSize)) {
        error = "sphere radius must be positive and finite";
        return nullptr;
      }
      return std::make_unique<btSphereShape>(s.radius);
    }
    case ShapeType::Capsule: {
      if (!Finite(s.radius) || !(s.radius > kMinSize) || !Finite(s.height)) {
        error = "capsule radius must be positive and its height finite";
        return nullptr;
      }
      // The height counts the round ends, while Bullet wants only the distance between their
      // centres: height 2 and radius 0.5 give 1. A height below the diameter gives 0, which leaves
      // a sphere.
      const float cylinder = std::max(0.0f, s.height - 2.0f * s.radius);
      switch (s.axis) {
        case 0:
          return std::make_unique<btCapsuleShapeX>(s.radius, cylinder);
        case 1:
          return std::make_unique<btCapsuleShape>(s.radius, cylinder);
        case 2:
          return std::make_unique<btCapsuleShapeZ>(s.radius, cylinder);
        default:
          error = "capsule axis must be 0, 1 or 2";
          return nullptr;
      }
    }
    case ShapeType::TriangleMesh: {
      if (s.indices.empty() || s.indices.size() % 3 != 0) {
        error = "triangle mesh needs a non-empty index list with three indices per triangle";
        return nullptr;
      }
      for (const Vector3& v : s.vertices)
        if (!v.IsFinite()) {
          error = "triangle mesh has a non-finite vertex";
          return nullptr;
        }
      const auto count = static_cast<int>(s.vertices.size());
      auto mesh = std::make_unique<btTriangleMesh>(true, false);
      int kept = 0;
      for (size_t i = 0; i < s.indices.size(); i += 3) {
        const int i0 = s.indices[i], i1 = s.indices[i + 1], i2 = s.indices[i + 2];
        // One bad index refuses the whole mesh, whereas a triangle without area is only left out.
        if (i0 < 0 || i1 < 0 || i2 < 0 || i0 >= count || i1 >= count || i2 >= count) {
          error = "triangle mesh index out of range";
          return nullptr;
        }
        const Vector3 a = s.vertices[static_cast<size_t>(i0)] + s.center;
        const Vector3 b = s.vertices[static_cast<size_t>(i1)] + s.center;
        const Vector3 c = s.vertices[static_cast<size_t>(i2)] + s.center;
        // The cross product's length is twice the area, so the limit of 1e-12 on its square drops
        // triangles of area 5e-7 or less.
        if (Vector3::Cross(b - a, c - a).SqrMagnitude() <= 1e-12f) continue;  // zero-area triangle
        mesh->addTriangle(ToBt(a), ToBt(b), ToBt(c), false);
        ++kept;
      }
      if (kept == 0) {
        error = "triangle mesh has no triangle of non-zero area";
        return nullptr;
      }
      // The Bullet shape only points at the triangle mesh, so the mesh is handed to the caller,
      // who must keep it for as long as the shape lives.
      auto shape = std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true);
      meshOut = std::move(mesh);
      return shape;
    }
  }
  error = "unknown shape type";
  return nullptr;
}

/// Sets Bullet's flags and mass properties from the record's applied motion and trigger flag.
void ConfigureBody(BodyRec& rec, const btVector3& gravity) {
  btRigidBody& b = *rec.body;
  if (rec.motion == BodyMotion::Dynamic) {
    btVector3 inertia(0, 0, 0);
    rec.shape->calculateLocalInertia(rec.mass, inertia);
    b.setMassProps(rec.mass, inertia);
  } else {
    // Mass 0 tells Bullet that forces and contacts cannot move the body. The record keeps its own
    // mass for a later switch to dynamic.
    b.setMassProps(0, btVector3(0, 0, 0));
  }
  // Cleared first, because a body can come through here many times in different states, and
  // because setMassProps above marks any body of mass 0 as static, which a kinematic one must not
  // stay.
  int flags =
      b.getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT |
                                btCollisionObject::CF_NO_CONTACT_RESPONSE);
  if (rec.motion == BodyMotion::Static) flags |= btCollisionObject::CF_STATIC_OBJECT;
  if (rec.motion == BodyMotion::Kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  if (rec.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  b.setCollisionFlags(flags);
  // Bullet works with the inertia in world axes, derived from the local one set above, so it is
  // refreshed whenever the mass properties change.
  b.updateInertiaTensor();
  if (rec.motion == BodyMotion::Dynamic && rec.useGravity) {
    b.setFlags(b.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    b.setGravity(gravity);
  } else {
    // Without this flag Bullet would give the body the world's gravity when it is added to the
    // world, whatever useGravity says.
    b.setFlags(b.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    b.setGravity(btVector3(0, 0, 0));
  }
}

/// Whether two poses are the same bit for bit (origin first: it is what moves most).
bool SameBits(const btTransform& a, const btTransform& b) {
  // The fourth float of a btVector3 is no part of the pose, so three are compared. Bit for bit, 0
  // and -0 differ, which costs no more than a needless update.
  auto same = [](const btVector3& x, const btVector3& y) {
    return std::memcmp(x.m_floats, y.m_floats, 3 * sizeof(btScalar)) == 0;
  };
  return same(a.getOrigin(), b.getOrigin()) && same(a.getBasis()[0], b.getBasis()[0]) &&
         same(a.getBasis()[1], b.getBasis()[1]) && same(a.getBasis()[2], b.getBasis()[2]);
}

const char* MotionName(BodyMotion m) {
  switch (m) {
    case BodyMotion::Static:
      return "static";
    case BodyMotion::Kinematic:
      return "kinematic";
    case BodyMotion::Dynamic:
      return "dynamic";
  }
  return "?";
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Impl

bool PhysicsWorld::Impl::PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0,
                                                             btBroadphaseProxy* p1) const {
  const BodyRec* a = RecOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
  const BodyRec* b = RecOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
  // An object without a record pairs with nothing.
  return a && b && impl->BroadphasePairAllowed(*a, *b);
}

// Runs Bullet's swept pass only if some body has a continuous-motion threshold above 0. Otherwise
// it just sets each hit fraction back to 1, the full motion of the step, and releases predictive
// contacts left from before.
void PhysicsWorld::Impl::DynamicsWorld::createPredictiveContacts(btScalar timeStep) {
  bool continuous = false;
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    m_nonStaticRigidBodies[i]->setHitFraction(1.f);
    continuous = continuous || m_nonStaticRigidBodies[i]->getCcdSquareMotionThreshold() > 0;
  }
  if (continuous)
    btDiscreteDynamicsWorld::createPredictiveContacts(timeStep);
  else
    releasePredictiveContacts();
}

void PhysicsWorld::Impl::DynamicsWorld::predictUnconstraintMotion(btScalar timeStep) {
  // Bullet's, without what changes nothing here: damping that no body has (two powers per body
  // and step); predicting sleeping bodies, whose prediction nothing reads before they wake and are
  // predicted again; and, without swept boxes, any prediction (only those and continuous
  // collision read it).
  const bool predict = getDispatchInfo().m_useContinuous;
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody* body = m_nonStaticRigidBodies[i];
    if (body->isStaticOrKinematicObject() || !body->isActive()) continue;
    if (body->getLinearDamping() != 0 || body->getAngularDamping() != 0) body->applyDamping(timeStep);
    if (predict) body->predictIntegratedTransform(timeStep, body->getInterpolationWorldTransform());
  }
}

// One solver iteration over the contact and friction rows, using SolverRows. Joints, rolling
// friction and a random or interleaved order go to Bullet's own iteration, since the loops below
// would leave those rows unsolved or take them in another order.
btScalar PhysicsWorld::Impl::RoomySolver::solveSingleIteration(
    int iteration, btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds,
    int numManifolds, btTypedConstraint** constraints, int numConstraints, const btContactSolverInfo& info,
    btIDebugDraw* draw) {
  const int unusual = SOLVER_RANDMIZE_ORDER | SOLVER_INTERLEAVE_CONTACT_AND_FRICTION_CONSTRAINTS;
  if (!SolverRows::kFaster || (info.m_solverMode & unusual) || numConstraints > 0 ||
      m_tmpSolverNonContactConstraintPool.size() > 0 ||
      m_tmpSolverContactRollingFrictionConstraintPool.size() > 0)
    return btSequentialImpulseConstraintSolver::solveSingleIteration(
        iteration, bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, info, draw);
  btScalar leastSquaresResidual = 0.f;
  if (iteration >= info.m_numIterations) return leastSquaresResidual;
  for (int j = 0; j < m_tmpSolverContactConstraintPool.size(); ++j) {
    const btSolverConstraint& c = m_tmpSolverContactConstraintPool[m_orderTmpConstraintPool[j]];
    const btScalar residual = SolverRows::Contact(m_tmpSolverBodyPool[c.m_solverBodyIdA],
                                                  m_tmpSolverBodyPool[c.m_solverBodyIdB], c);
    leastSquaresResidual = btMax(leastSquaresResidual, residual * residual);
  }
  for (int j = 0; j < m_tmpSolverContactFrictionConstraintPool.size(); ++j) {
    btSolverConstraint& c = m_tmpSolverContactFrictionConstraintPool[m_orderFrictionConstraintPool[j]];
    // Friction is solved after the contacts because its limits come from the impulse the contact
    // row has gathered. A contact that does not push has no friction, so its row is skipped.
    const btScalar totalImpulse = m_tmpSolverContactConstraintPool[c.m_frictionIndex].m_appliedImpulse;
    if (totalImpulse > btScalar(0)) {
      // With friction 0.5 and a contact impulse of 4, this row may apply anything from -2 to 2.
      c.m_lowerLimit = -(c.m_friction * totalImpulse);
      c.m_upperLimit = c.m_friction * totalImpulse;
      const btScalar residual = SolverRows::Friction(m_tmpSolverBodyPool[c.m_solverBodyIdA],
                                                     m_tmpSolverBodyPool[c.m_solverBodyIdB], c);
      leastSquaresResidual = btMax(leastSquaresResidual, residual * residual);
    }
  }
  return leastSquaresResidual;
}

void PhysicsWorld::Impl::RoomySolver::solveGroupCacheFriendlySplitImpulseIterations(
    btCollisionObject**, int, btPersistentManifold**, int, btTypedConstraint**, int,
    const btContactSolverInfo& info, btIDebugDraw*) {
  if (!info.m_splitImpulse) return;
  // A row without a penetration to resolve changes nothing and adds nothing to the residual,
  // unless its scale is not finite (Bullet's residual would then be NaN): those stay in.
  penetrating.resize(0);
  // Indices are collected in the solver's own order, so the rows that stay are solved in the same
  // sequence as in a pass over all of them.
  for (int j = 0; j < m_tmpSolverContactConstraintPool.size(); ++j) {
    const btSolverConstraint& c = m_tmpSolverContactConstraintPool[m_orderTmpConstraintPool[j]];
    if (c.m_rhsPenetration != 0 || !std::isfinite(1. / c.m_jacDiagABInv))
      penetrating.push_back(m_orderTmpConstraintPool[j]);
  }
  if (penetrating.size() == 0) return;
  for (int iteration = 0; iteration < info.m_numIterations; ++iteration) {
    btScalar leastSquaresResidual = 0.f;
    for (int j = 0; j < penetrating.size(); ++j) {
      const btSolverConstraint& c = m_tmpSolverContactConstraintPool[penetrating[j]];
      btSolverBody& a = m_tmpSolverBodyPool[c.m_solverBodyIdA];
      btSolverBody& b = m_tmpSolverBodyPool[c.m_solverBodyIdB];
      const btScalar residual =
          SolverRows::kFaster ? SolverRows::Penetration(a, b, c) : resolveSplitPenetrationImpulse(a, b, c);
      leastSquaresResidual = btMax(leastSquaresResidual, residual * residual);
    }
    // The largest squared residual of the pass decides: at or under the threshold the rows have
    // settled and the remaining passes are saved.
    if (leastSquaresResidual <= info.m_leastSquaresResidualThreshold || iteration >= info.m_numIterations - 1)
      break;
  }
}

// Gathers small islands so that one solver call serves several. With a minimum batch of 128,
// islands of 100 and 30 manifolds are solved together once the count reaches 130. A negative id
// means Bullet passes everything as one group, which is solved at once, as is each island when
// batching is off.
void PhysicsWorld::Impl::IslandBatch::processIsland(btCollisionObject** islandBodies, int bodyCount,
                                                    btPersistentManifold** islandManifolds, int manifoldCount,
                                                    int islandId) {
  if (islandId < 0 || info->m_minimumSolverBatchSize <= 1) {
    solver->solveGroup(islandBodies, bodyCount, islandManifolds, manifoldCount, nullptr, 0, *info, nullptr,
                       dispatcher);
    return;
  }
  for (int i = 0; i < bodyCount; ++i) bodies.push_back(islandBodies[i]);
  for (int i = 0; i < manifoldCount; ++i) manifolds.push_back(islandManifolds[i]);
  if (manifolds.size() > info->m_minimumSolverBatchSize) Solve();
}

// Solves what has been gathered and empties the lists. An empty list passes null, as it has no
// element 0 to point at; resize(0) keeps the storage for the next batch.
void PhysicsWorld::Impl::IslandBatch::Solve() {
  solver->solveGroup(bodies.size() ? &bodies[0] : nullptr, bodies.size(),
                     manifolds.size() ? &manifolds[0] : nullptr, manifolds.size(), nullptr, 0, *info, nullptr,
                     dispatcher);
  bodies.resize(0);
  manifolds.resize(0);
}

void PhysicsWorld::Impl::DynamicsWorld::solveConstraints(btContactSolverInfo& solverInfo) {
  // What Bullet does without joints (there are none here), through lists that keep their room.
  if (getNumConstraints() > 0) {
    btDiscreteDynamicsWorld::solveConstraints(solverInfo);
    return;
  }
  // These three must be set before buildAndProcessIslands, which calls processIsland back for the
  // islands it finds.
  islands.solver = m_constraintSolver;
  islands.info = &solverInfo;
  islands.dispatcher = getDispatcher();
  m_constraintSolver->prepareSolve(getNumCollisionObjects(), getDispatcher()->getNumManifolds());
  m_islandManager->buildAndProcessIslands(getDispatcher(), this, &islands);
  // Islands still waiting below the batch size are solved here; without this call their contacts
  // would have no effect in this step.
  islands.Solve();
  m_constraintSolver->allSolved(solverInfo, m_debugDrawer);
}

// Decides for one overlapping pair whether the narrowphase runs. While no body is guided, it adds
// a single test to Bullet's default path.
void PhysicsWorld::Impl::NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                                      const btDispatcherInfo& info) {
  auto& ours = static_cast<Dispatcher&>(dispatcher);
  if (!ours.anyGuided) {
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
    return;
  }
  const BodyRec* a = RecOf(static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject));
  const BodyRec* b = RecOf(static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject));
  if (a && b && (a->guided || b->guided)) {
    // A placed body has its pose from the game for this step, so contacts need not move it. A free
    // one is moved by the solver and must keep its contacts.
    const auto placed = [&ours](const BodyRec& r) {
      return r.guided && r.motion == BodyMotion::Dynamic && r.placedForStep == ours.step;
    };
    const auto free = [&placed](const BodyRec& r) { return r.motion == BodyMotion::Dynamic && !placed(r); };
    // A placed body against a wall or another placed body is skipped; against a loose dynamic body
    // it goes on to the narrowphase, so that it can push it.
    if ((placed(*a) || placed(*b)) && !free(*a) && !free(*b)) {
      // Its contacts of earlier steps go too: the solver would still act on them.
      if (pair.m_algorithm) {
        ours.manifolds.resize(0);
        pair.m_algorithm->getAllContactManifolds(ours.manifolds);
        for (int i = 0; i < ours.manifolds.size(); ++i) ours.manifolds[i]->clearManifold();
      }
      return;
    }
  }
  btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

PhysicsWorld::Impl::Impl() {
  (void)BulletMemory::Installed();  // bodies made and removed in play reuse Bullet's blocks
  filter.impl = this;
  dispatcher.setNearCallback(&NearCallback);
  // Characters' capsules against boxes are most narrowphase pairs: a closed form instead of GJK.
  for (int i = 0; i < 2; ++i) {
    const int a = i == 0 ? CAPSULE_SHAPE_PROXYTYPE : BOX_SHAPE_PROXYTYPE;
    const int b = i == 0 ? BOX_SHAPE_PROXYTYPE : CAPSULE_SHAPE_PROXYTYPE;
    // Bullet looks functions up by the ordered pair of shape types, so capsule-box and box-capsule
    // each need an entry, in the contact table and the closest-points table alike.
    dispatcher.registerCollisionCreateFunc(a, b, &capsuleBox);
    dispatcher.registerClosestPointsCreateFunc(a, b, &capsuleBox);
  }
  SetAsideRoom();
  world.getPairCache()->setOverlapFilterCallback(&filter);
  // Only bodies that moved get new bounding boxes; resting bodies cost nothing per step.
  world.setForceUpdateAllAabbs(false);
  // Broadphase boxes are the bodies' boxes where they are, not swept over the step to come: the
  // sweep is for continuous collision, which no body here uses, and the narrowphase looks only at
  // where bodies are. Swept boxes made pairs (box tests, tree updates) for fast pieces a step early.
  world.getDispatchInfo().m_useContinuous = false;
  world.setGravity(btVector3(0, -9.81f, 0));
}

void PhysicsWorld::Impl::SetAsideRoom() {
  // Lists a step fills, with room for a round's end (a landmark or a colour's bricks at once).
  constexpr int kBodyRoom = 1024;
  for (std::vector<BodyId>* list : {&queuedAdds, &flushingAdds, &queuedChanges, &movedKinematic,
                                    &awakeKinematic, &forced, &stillAwakeScratch})
    list->reserve(kBodyRoom);
  world.getCollisionObjectArray().reserve(2 * kBodyRoom);
  dispatcher.manifolds.reserve(4);
  placedGuided.reserve(kBodyRoom);
  world.islands.bodies.reserve(kBodyRoom);
  world.islands.manifolds.reserve(4 * kBodyRoom);
  overlapScratch.reserve(kBodyRoom);
  bodies.Reserve(4 * kBodyRoom);  // ids climb through a level while its first bodies live on
  touchScratch.reserve(kBodyRoom);
  moverHits.reserve(kBodyRoom);
  events.reserve(kBodyRoom);
  for (auto* pairs : {&touching, &restingPairs, &restingPairsBefore, &restingSorted, &touchingScratch})
    pairs->reserve(4 * kBodyRoom);
  world.getNonStaticRigidBodies().reserve(2 * kBodyRoom);
  // The pair cache grows its hash table along with its pair list, and only an added pair makes it
  // grow; stand-in pairs added and removed on the empty world (before the filter that would look
  // at their bodies is set) leave the room of a busy level, a landmark's pieces resting together.
  constexpr int kPairRoom = 4096;
  btOverlappingPairCache* pairs = broadphase.getOverlappingPairCache();
  // Proxy 0 is paired with each of the others, so 4096 pairs take 4097 proxies. The pair cache
  // tells pairs apart by the proxies' ids, which must therefore differ, and the open group and
  // mask let the default filter accept them.
  std::vector<btBroadphaseProxy> standIns(kPairRoom + 1);
  for (size_t i = 0; i < standIns.size(); ++i) {
    standIns[i].m_uniqueId = static_cast<int>(i) + 1;
    standIns[i].m_collisionFilterGroup = standIns[i].m_collisionFilterMask = -1;
  }
  for (size_t i = 1; i < standIns.size(); ++i) pairs->addOverlappingPair(&standIns[0], &standIns[i]);
  for (size_t i = 1; i < standIns.size(); ++i)
    pairs->removeOverlappingPair(&standIns[0], &standIns[i], &dispatcher);
}

// Movers are told first, while the bodies still exist. Each body then leaves Bullet's world before
// its record is freed, because the broadphase and the object list hold plain pointers to it.
PhysicsWorld::Impl::~Impl() {
  for (CapsuleMover* m : movers) m->WorldGone();
  movers.clear();
  for (auto& rec : bodies)
    if (rec) RemoveFromWorld(*rec);
}

// Null for an unknown or destroyed id. Ids are not reused, so an old id cannot reach a newer body,
// and callers can pass over null.
BodyRec* PhysicsWorld::Impl::Get(BodyId id) const {
  const std::unique_ptr<BodyRec>* rec = bodies.Find(id);
  return rec ? rec->get() : nullptr;
}

// Create stores the record in the Bullet object's user pointer. An object made without one, such
// as the probe of a sphere query, gives null.
BodyRec* PhysicsWorld::Impl::RecOf(const btCollisionObject* object) {
  return object ? static_cast<BodyRec*>(object->getUserPointer()) : nullptr;
}

// The rules for a pair that may report a touch: the layers collide, at most one of the two is a
// trigger, and the bodies are not both static-like. With one trigger, it is the other body that
// must not be static-like.
bool PhysicsWorld::Impl::EventPairAllowed(const BodyRec& a, const BodyRec& b) const {
  if (&a == &b) return false;
  if (!layers.Collides(a.layer, b.layer)) return false;
  if (a.trigger && b.trigger) return false;
  if (a.trigger) return !b.IsStaticLike();
  if (b.trigger) return !a.IsStaticLike();
  return !(a.IsStaticLike() && b.IsStaticLike());
}

// Narrows the event rules to the pairs Bullet has to test at all. A refused pair gets no manifold,
// so GatherTouches cannot see it there; touches found by movers arrive through CollectTouches and
// moverHits instead.
bool PhysicsWorld::Impl::BroadphasePairAllowed(const BodyRec& a, const BodyRec& b) const {
  if (a.isMover || b.isMover) {
    // Movers find their own touches; Bullet only needs them to push dynamic solids.
    const BodyRec& other = a.isMover ? b : a;
    if (other.isMover || other.motion != BodyMotion::Dynamic || other.trigger) return false;
  } else if (!restingContacts.Collides(a.layer, b.layer) &&
             (a.trigger || b.trigger ||
              (a.motion != BodyMotion::Dynamic && b.motion != BodyMotion::Dynamic))) {
    // A pair with a trigger, or of two bodies neither of which moves by itself, only reports
    // contacts: on layers whose contacts nobody listens to it need not exist.
    return false;
  }
  return EventPairAllowed(a, b);
}

// Reads the applied trigger flag and layers, not the wanted ones, so a queued change blocks or
// frees a mover only once it is applied. The layer matrix is read as it stands now.
bool PhysicsWorld::Impl::MoverBlockedBy(const BodyRec& mover, const BodyRec& other) const {
  return &other != &mover && other.inWorld && !other.trigger && layers.Collides(mover.layer, other.layer);
}

// Bullet's body origin sits at the shape's centre, so the centre is turned with the object and
// added: an unturned object at (3, 0, 0) with centre (0, 1, 0) has its body at (3, 1, 0).
// BodyPosition undoes this.
btTransform PhysicsWorld::Impl::BodyTransform(const BodyRec& rec, Vector3 position,
                                              Quaternion rotation) const {
  const btQuaternion q = ToBt(rotation);
  btTransform t(q, ToBt(position));
  if (rec.center.x != 0 || rec.center.y != 0 || rec.center.z != 0)
    t.setOrigin(t.getOrigin() + quatRotate(q, ToBt(rec.center)));
  return t;
}

// Makes a record with its Bullet body and puts it into the world. An unusable pose or shape
// refuses the body with kNoBody; a bad mass, a bad layer or a dynamic triangle mesh is replaced by
// something workable instead.
BodyId PhysicsWorld::Impl::Create(const BodyDesc& desc, bool isMover) {
  std::string error;
  // Named for error messages only: built when one is written.
  auto body = [&desc] {
    return desc.debugName.empty() ? std::string("body") : "body of \"" + desc.debugName + "\"";
  };
  Quaternion rotation = desc.rotation;
  if (!desc.position.IsFinite() || !NormaliseRotation(rotation)) {
    Log::Error("Physics: " + body() + " not created: its position or rotation is not finite");
    return kNoBody;
  }
  auto rec = std::make_unique<BodyRec>();
  rec->shape = BuildShape(desc.shape, rec->mesh, error);
  if (!rec->shape) {
    Log::Error("Physics: " + body() + " not created: " + error);
    return kNoBody;
  }
  BodyMotion motion = desc.motion;
  if (motion == BodyMotion::Dynamic && desc.shape.type == ShapeType::TriangleMesh) {
    Log::Error("Physics: a triangle mesh cannot be dynamic; the " + body() + " is kinematic instead");
    motion = BodyMotion::Kinematic;
  }
  float mass = desc.mass;
  if (!Finite(mass) || !(mass > 0)) {
    // Only a dynamic body uses its mass now, so only there is a bad one reported. The replacement
    // is stored in any case, for a body that turns dynamic later.
    if (motion == BodyMotion::Dynamic)
      Log::Error("Physics: " + body() + ": mass must be positive and finite; using 1");
    mass = 1.0f;
  }
  int layer = desc.layer;
  if (!LayerCollisionMatrix::IsValidLayer(layer)) {
    Log::Error("Physics: " + body() + ": layer " + std::to_string(layer) + " is outside 0..31; using 0");
    layer = 0;
  }

  // The id that Append hands out below, taken early because the Bullet body needs it too.
  rec->id = bodies.NextId();
  rec->userPointer = desc.userPointer;
  rec->debugName = desc.debugName;
  rec->isMover = isMover;
  // Applied and wanted state start out equal, so nothing is queued for a new body. A mover's body
  // is solid even if the description asks for a trigger.
  rec->motion = rec->wantMotion = motion;
  rec->trigger = rec->wantTrigger = desc.isTrigger && !isMover;
  rec->layer = rec->wantLayer = layer;
  rec->useGravity = desc.useGravity;
  rec->mass = mass;
  // Triangle meshes have the centre baked into their vertices.
  rec->center = desc.shape.type == ShapeType::TriangleMesh ? Vector3::Zero() : desc.shape.center;

  // Made with mass 0; ConfigureBody below sets the real mass and flags, as it does on later
  // changes.
  btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, rec->shape.get(), btVector3(0, 0, 0));
  rec->body = std::make_unique<btRigidBody>(info);
  // The record is held by a unique_ptr, so this pointer stays good when the table grows and moves
  // its slots.
  rec->body->setUserPointer(rec.get());
  rec->body->setUserIndex(static_cast<int>(rec->id));
  const btTransform t = BodyTransform(*rec, desc.position, rotation);
  rec->body->setWorldTransform(t);
  // Both poses are set, so that the first step does not take the way from the origin to here for
  // motion.
  rec->body->setInterpolationWorldTransform(t);
  ConfigureBody(*rec, world.getGravity());

  // Append takes the pointer over, so the record is reached through this reference afterwards.
  BodyRec& ref = *rec;
  bodies.Append(std::move(rec));
  ++liveBodies;
  AddToWorld(ref);
  return ref.id;
}

// The body leaves Bullet's world while the record still owns it, and the slot is emptied after
// that, which frees body and shape. Its id may remain in the step's queues; they skip it, since
// Get then returns null. An id already destroyed is ignored.
void PhysicsWorld::Impl::Destroy(BodyId id) {
  BodyRec* rec = Get(id);
  if (!rec) return;
  RemoveFromWorld(*rec);
  ForgetPairsOf(id);
  if (rec->mover) {
    auto it = std::find(movers.begin(), movers.end(), rec->mover);
    if (it != movers.end()) movers.erase(it);
  }
  // The count must match the records flagged as guided, or the steps would go on looking for
  // guided bodies that are gone.
  if (rec->guided) --guidedBodies;
  bodies.Clear(id);
  // An empty world (a scene gone) starts afresh, so that the next scene plays the same whatever
  // came before it: the broadphase's incremental rebalancing carries on from step to step, and
  // the order bodies join the world in is scrambled from their ids, counted from here.
  if (--liveBodies == 0) {
    broadphase.Restart(&dispatcher);
    firstSceneId = bodies.NextId();
  }
}

// A dynamic body joins Bullet at once and awake. Static and kinematic ones wait in queuedAdds
// until FlushAdds takes them in as a batch. A body already in the world or waiting is left alone.
void PhysicsWorld::Impl::AddToWorld(BodyRec& rec) {
  if (rec.inWorld || rec.addQueued) return;
  ++worldEdits;
  // Raised when the body is queued, so a reader of StaticSolidVersion learns of it before
  // FlushAdds has run.
  if (rec.IsStaticLike() && !rec.trigger) ++staticSolidVersion;
  btRigidBody* b = rec.body.get();
  if (rec.motion == BodyMotion::Dynamic) {
    // Bullet's own groups are left open, because PairFilter decides by layer.
    world.addRigidBody(b, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    b->forceActivationState(ACTIVE_TAG);
    b->setDeactivationTime(0);
    rec.inWorld = true;
  } else {
    rec.addQueued = true;
    queuedAdds.push_back(rec.id);
  }
}

// Puts the waiting static and kinematic bodies into the broadphase. It runs near the start of a
// step and before a sphere query, so that a query finds bodies created since the last step.
void PhysicsWorld::Impl::FlushAdds() {
  if (queuedAdds.empty()) return;
  ++worldEdits;
  std::vector<BodyId>& ids = flushingAdds;
  // The emptied list is swapped in as the new queue, so both lists keep their storage from step to
  // step.
  ids.clear();
  ids.swap(queuedAdds);
  // A fixed scramble of the ids (counted in the scene, from 1): deterministic, and far from the
  // row-by-row order of a field.
  auto scramble = [this](BodyId id) {
    uint64_t z = (id - firstSceneId + 1) + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    // The mixing steps can be undone one by one, so two different ids cannot come out equal. The
    // sort thus has one possible result, although std::sort is not stable.
    return z ^ (z >> 31);
  };
  std::sort(ids.begin(), ids.end(), [&](BodyId x, BodyId y) { return scramble(x) < scramble(y); });
  int added = 0;
  for (BodyId id : ids) {
    BodyRec* rec = Get(id);
    // An id can be here twice, if its body was removed and added again before the flush. The first
    // turn clears addQueued and the second is skipped, so the body gets one proxy.
    if (!rec || !rec->addQueued) continue;
    rec->addQueued = false;
    btRigidBody* b = rec->body.get();
    // Static and kinematic bodies live in the broadphase only, not in Bullet's object list: the
    // world's per-object passes of every step (bounding boxes, kinematic velocities, islands)
    // never visit them, so a resting body costs nothing per step. Their pairs, queries and
    // contacts work as for listed objects; moving them, their velocities and their sleep are
    // handled here. They are awake in their first step so that what they were created inside is
    // found.
    btVector3 lo, hi;
    b->getCollisionShape()->getAabb(b->getWorldTransform(), lo, hi);
    b->setBroadphaseHandle(broadphase.createProxy(lo, hi, b->getCollisionShape()->getShapeType(), b,
                                                  btBroadphaseProxy::DefaultFilter,
                                                  btBroadphaseProxy::AllFilter, &dispatcher));
    // Asleep for now; MarkMoved below lists the body, and WakeMovedBodies wakes it for the coming
    // step.
    b->forceActivationState(ISLAND_SLEEPING);
    rec->kinematicAwake = false;
    rec->inWorld = true;
    rec->boxCurrent = true;  // the box Bullet's update makes of this transform
    MarkMoved(*rec);
    ++added;
  }
  // A large batch can leave the tree uneven, and only then is a rebalance worth its cost.
  if (added >= 256) broadphase.RebalanceResting();
}

// Undoes AddToWorld from either state. For a body still waiting, clearing addQueued is enough,
// since FlushAdds passes over its id.
void PhysicsWorld::Impl::RemoveFromWorld(BodyRec& rec) {
  ++worldEdits;
  // Tested before the flags are cleared below, since they tell whether the body counted as
  // present.
  if ((rec.inWorld || rec.addQueued) && rec.IsStaticLike() && !rec.trigger) ++staticSolidVersion;
  rec.addQueued = false;
  rec.boxCurrent = false;
  if (!rec.inWorld) return;
  btRigidBody* b = rec.body.get();
  if (rec.motion == BodyMotion::Dynamic) {
    world.removeRigidBody(b);
  } else if (btBroadphaseProxy* proxy = b->getBroadphaseHandle()) {
    // Does by hand what Bullet does when it removes a listed object. The pairs go before the proxy
    // they refer to, and the handle is cleared so that it does not dangle.
    broadphase.getOverlappingPairCache()->cleanProxyFromPairs(proxy, &dispatcher);
    broadphase.destroyProxy(proxy, &dispatcher);
    b->setBroadphaseHandle(nullptr);
  }
  rec.inWorld = false;
  rec.kinematicAwake = false;
}

// The flag keeps a body moved several times between steps from being listed again; WakeMovedBodies
// clears it. Dynamic bodies are left out because Bullet runs their sleep.
void PhysicsWorld::Impl::MarkMoved(BodyRec& rec) {
  if (rec.kinematicMoved || rec.motion == BodyMotion::Dynamic) return;
  rec.kinematicMoved = true;
  movedKinematic.push_back(rec.id);
}

// Only the id is queued, while the wanted values stay in the record. Several changes between steps
// therefore come down to the last one, and a change that was taken back has no effect.
void PhysicsWorld::Impl::QueueChange(BodyRec& rec) {
  if (rec.changeQueued) return;
  rec.changeQueued = true;
  queuedChanges.push_back(rec.id);
}

void PhysicsWorld::Impl::SetBulletPose(BodyRec& rec, Vector3 position, Quaternion rotation, bool teleport) {
  if (!position.IsFinite() || !NormaliseRotation(rotation)) {
    Log::Error("Physics: pose ignored: position or rotation is not finite");
    return;
  }
  ++worldEdits;
  btRigidBody& b = *rec.body;
  const btTransform t = BodyTransform(rec, position, rotation);
  // A static or kinematic body pushed where it already is (a carrier standing still) keeps its
  // box: Bullet would make the same one again.
  const bool unmoved = rec.boxCurrent && SameBits(t, b.getWorldTransform());
  if (!unmoved) b.setWorldTransform(t);
  if (rec.motion == BodyMotion::Kinematic) {
    // The body sweeps from its last-step pose to this one during the next step (Bullet derives
    // its velocity from the two), unless it is a teleport.
    if (teleport) b.setInterpolationWorldTransform(t);
    MarkMoved(rec);
  } else {
    b.setInterpolationWorldTransform(t);
    if (rec.motion == BodyMotion::Dynamic) {
      b.activate(true);
      // Step raises stepCount before anything else, so this names the coming step: a body placed
      // while the count is 10 is marked for step 11. Simulate and NearCallback compare against it
      // for guided bodies.
      rec.placedForStep = stepCount + 1;
    } else
      MarkMoved(rec);
  }
  // A body still waiting in queuedAdds has no proxy to update; FlushAdds will make its box from
  // the pose stored above.
  if (rec.inWorld && !unmoved) {
    world.updateSingleAabb(&b);
    // Bullet leaves the box of a moving body as it was when the new one is too large, and
    // marks the body unless its state is one it keeps: then the box may be an older one.
    const int state = b.getActivationState();
    rec.boxCurrent = rec.motion != BodyMotion::Dynamic &&
                     (b.isStaticObject() || (state != DISABLE_SIMULATION && state != DISABLE_DEACTIVATION));
  }
}

// The reverse of BodyTransform: an unturned body at (3, 1, 0) with centre (0, 1, 0) reports (3, 0,
// 0).
Vector3 PhysicsWorld::Impl::BodyPosition(const BodyRec& rec) {
  const btTransform& t = rec.body->getWorldTransform();
  btVector3 origin = t.getOrigin();
  if (rec.center.x != 0 || rec.center.y != 0 || rec.center.z != 0)
    origin -= quatRotate(t.getRotation(), ToBt(rec.center));
  return FromBt(origin);
}

// Stores the lower id as a, so that one pair has one form for sorting and comparing. The normal is
// flipped with the order: bodies 7 and 4 with normal (0, 1, 0) become a = 4, b = 7 and (0, -1, 0).
void PhysicsWorld::Impl::AddTouch(std::vector<TouchPair>& out, const BodyRec& first, const BodyRec& second,
                                  float distance, const btVector3& point, const btVector3& normal) const {
  if (!EventPairAllowed(first, second)) return;
  TouchPair p;
  p.distance = distance;
  p.point = FromBt(point);
  p.trigger = first.trigger || second.trigger;
  if (first.id < second.id) {
    p.a = first.id;
    p.b = second.id;
    p.normal = FromBt(normal);
  } else {
    p.a = second.id;
    p.b = first.id;
    p.normal = FromBt(-normal);
  }
  out.push_back(p);
}

// Without its old pairs, a body that is disabled and enabled again enters its contacts anew.
// Erasing keeps the order of the rest, which the binary search in RaiseEntryEvents relies on.
void PhysicsWorld::Impl::ForgetPairsOf(BodyId id) {
  std::erase_if(touching, [id](const auto& p) { return p.first == id || p.second == id; });
  std::erase_if(moverHits, [id](const TouchPair& p) { return p.a == id || p.b == id; });
}

// The order of the calls matters. Changes and additions come first so that the simulation sees
// them, kinematic velocities must be known before contacts are solved, and touches are read from
// the manifolds the simulation leaves. Counting the step up front makes the stamps of stepCount +
// 1 given out since the last step match it.
void PhysicsWorld::Impl::Step(float dt) {
  events.clear();
  ++stepCount;
  ApplyQueuedChanges();
  WakeMovedBodies(dt);
  ApplyForces();
  Simulate(dt);
  GatherTouches();
  RaiseEntryEvents();
}

void PhysicsWorld::Impl::ApplyQueuedChanges() {
  if (layersChanged) {
    // Pairs were filtered with the old matrix: rebuild them.
    layersChanged = false;
    for (auto& rec : bodies)
      if (rec && rec->inWorld) {
        // Taking a body out drops its pairs, and adding it finds them again under the new matrix.
        // Static and kinematic bodies are only queued here and return in the FlushAdds below.
        RemoveFromWorld(*rec);
        AddToWorld(*rec);
      }
  }

  // Motion, trigger and layer changes, in id order.
  std::sort(queuedChanges.begin(), queuedChanges.end());
  for (BodyId id : queuedChanges) {
    BodyRec* rec = Get(id);
    if (!rec) continue;
    rec->changeQueued = false;
    // The changes cancelled out or SetEnabled has applied them already, so the body keeps its
    // pairs and velocity.
    if (rec->wantMotion == rec->motion && rec->wantTrigger == rec->trigger && rec->wantLayer == rec->layer)
      continue;
    const bool becameDynamic = rec->wantMotion == BodyMotion::Dynamic && rec->motion != BodyMotion::Dynamic;
    // The body must leave under its old motion, because that tells RemoveFromWorld whether it is
    // in Bullet's object list or in the broadphase alone.
    RemoveFromWorld(*rec);
    rec->motion = rec->wantMotion;
    rec->trigger = rec->wantTrigger;
    rec->layer = rec->wantLayer;
    ConfigureBody(*rec, world.getGravity());
    btRigidBody& b = *rec->body;
    b.setInterpolationWorldTransform(b.getWorldTransform());
    // Velocity survives for a body that stays dynamic, or for one turning dynamic that SetVelocity
    // stamped for this step. Otherwise the speed a kinematic body was carried with would go on as
    // free motion.
    if (rec->motion != BodyMotion::Dynamic || (becameDynamic && rec->velocityStep != stepCount)) {
      b.setLinearVelocity(btVector3(0, 0, 0));
      b.setAngularVelocity(btVector3(0, 0, 0));
    }
    b.clearForces();
    // A disabled body takes on its new state but stays out until SetEnabled adds it.
    if (rec->enabled) AddToWorld(*rec);
  }
  queuedChanges.clear();
  // Comes last so that bodies put back above join in the same batch as those created since the
  // last step.
  FlushAdds();
}

// Works in two passes: the first wakes the bodies that moved and stamps them with this step, the
// second puts to sleep those awake without the stamp. A body moved once is thus awake for one step
// and goes back to sleep at the start of the next.
void PhysicsWorld::Impl::WakeMovedBodies(float dt) {
  // Static and kinematic bodies are awake only in steps in which they move.
  std::vector<BodyId>& stillAwake = stillAwakeScratch;
  stillAwake.clear();
  for (BodyId id : movedKinematic) {
    BodyRec* rec = Get(id);
    if (!rec) continue;
    rec->kinematicMoved = false;
    if (!rec->inWorld || rec->motion == BodyMotion::Dynamic) continue;
    btRigidBody& b = *rec->body;
    b.forceActivationState(ACTIVE_TAG);
    if (rec->motion == BodyMotion::Kinematic) {
      // It sweeps from its last-step pose to the new one during this step: that is its velocity
      // (what dynamic bodies it pushes feel).
      btVector3 linear, angular;
      btTransformUtil::calculateVelocity(b.getInterpolationWorldTransform(), b.getWorldTransform(), dt,
                                         linear, angular);
      b.setLinearVelocity(linear);
      b.setAngularVelocity(angular);
      // The motion is used up: 0.1 units in a step of 0.02 s became a speed of 5, and with both
      // poses equal again it is not counted a second time.
      b.setInterpolationWorldTransform(b.getWorldTransform());
    }
    if (!rec->kinematicAwake) {
      rec->kinematicAwake = true;
      awakeKinematic.push_back(id);
    }
    rec->movedStep = stepCount;
  }
  movedKinematic.clear();
  for (BodyId id : awakeKinematic) {
    BodyRec* rec = Get(id);
    if (!rec || !rec->kinematicAwake) continue;
    if (rec->inWorld && rec->motion != BodyMotion::Dynamic && rec->movedStep == stepCount) {
      stillAwake.push_back(id);
      continue;
    }
    rec->kinematicAwake = false;
    btRigidBody& b = *rec->body;
    // A speed left over from the last move would still drag dynamic bodies that rest on this one.
    b.setLinearVelocity(btVector3(0, 0, 0));
    b.setAngularVelocity(btVector3(0, 0, 0));
    b.setInterpolationWorldTransform(b.getWorldTransform());
    if (rec->inWorld && rec->motion != BodyMotion::Dynamic) b.forceActivationState(ISLAND_SLEEPING);
  }
  awakeKinematic.swap(stillAwake);
}

// Hands the sums gathered by AddForce to Bullet, which takes forces and impulses; the two kinds
// given without mass are multiplied by it. An acceleration of 3 on a mass of 2 becomes a force of
// 6.
void PhysicsWorld::Impl::ApplyForces() {
  // Forces gathered since the last step.
  std::sort(forced.begin(), forced.end());
  for (BodyId id : forced) {
    BodyRec* rec = Get(id);
    if (!rec) continue;
    rec->forceQueued = false;
    if (rec->inWorld && rec->motion == BodyMotion::Dynamic) {
      btRigidBody& b = *rec->body;
      b.activate(true);
      b.applyCentralForce(rec->force + rec->acceleration * rec->mass);
      b.applyCentralImpulse(rec->impulse + rec->velocityChange * rec->mass);
    }
    // Cleared even if nothing was applied, so a push on a body that has since left the world or
    // turned kinematic does not come back later.
    rec->force = rec->acceleration = rec->impulse = rec->velocityChange = btVector3(0, 0, 0);
  }
  forced.clear();
}

void PhysicsWorld::Impl::Simulate(float dt) {
  // NearCallback is a plain function that sees only the dispatcher, so it gets what it needs to
  // know through these two fields.
  dispatcher.step = stepCount;
  dispatcher.anyGuided = guidedBodies > 0;
  // A guided body the game placed for this step is left out of Bullet's gravity and integration
  // (the game's next placement overrides both); it stays in the islands of the free bodies it
  // touches, so it still pushes them.
  placedGuided.clear();
  if (guidedBodies > 0) {
    const auto& nonStatic = world.getNonStaticRigidBodies();
    for (int i = 0; i < nonStatic.size(); ++i) {
      const BodyRec* r = RecOf(nonStatic[i]);
      // Only awake bodies are taken, because the loop after the step sets each one listed to
      // active and would wake a sleeper.
      if (r && r->guided && r->motion == BodyMotion::Dynamic && r->placedForStep == stepCount &&
          nonStatic[i]->isActive()) {
        nonStatic[i]->forceActivationState(DISABLE_SIMULATION);
        placedGuided.push_back(nonStatic[i]);
      }
    }
  }
  // With no sub-steps allowed, Bullet takes dt as one step and keeps no remainder of its own, so
  // the caller alone sets the pace.
  world.stepSimulation(dt, 0, dt);
  for (btRigidBody* b : placedGuided) b->forceActivationState(ACTIVE_TAG);
  ++worldEdits;

  const auto& dynamicBodies = world.getNonStaticRigidBodies();
  for (int i = 0; i < dynamicBodies.size(); ++i) {
    btRigidBody& b = *dynamicBodies[i];
    if (!b.isActive()) continue;
    // Marks the last step in which the body was awake, so that PoseVersion can show a pose at rest
    // without comparing poses.
    if (BodyRec* rec = RecOf(&b)) rec->poseVersion = stepCount;
    if (b.getWorldTransform().getOrigin().y() < fallLimit) {
      // Out of the world (a piece blown over the walls): it would fall, awake, for ever.
      b.setLinearVelocity(btVector3(0, 0, 0));
      b.setAngularVelocity(btVector3(0, 0, 0));
      b.clearForces();
      b.forceActivationState(ISLAND_SLEEPING);
    }
  }
}

// Fills touchScratch with one sorted entry for each touching pair, from Bullet's manifolds, the
// movers' own touches and the waiting moverHits. Pairs in which neither body moves go to
// restingSorted instead.
void PhysicsWorld::Impl::GatherTouches() {
  // Touching pairs of this step.
  std::vector<TouchPair>& current = touchScratch;
  current.clear();
  const int manifolds = dispatcher.getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    const BodyRec* ra = RecOf(m->getBody0());
    const BodyRec* rb = RecOf(m->getBody1());
    if (!ra || !rb || !ra->inWorld || !rb->inWorld) continue;
    int best = -1;
    float bestDistance = contactOffset;
    // Bullet also keeps points that are still a little apart, so only those within contactOffset
    // count. The deepest stands for the pair: of distances 0.01 and -0.02, both within the offset,
    // -0.02 is taken.
    for (int j = 0; j < m->getNumContacts(); ++j) {
      const float d = m->getContactPoint(j).getDistance();
      if (d <= bestDistance) {
        best = j;
        bestDistance = d;
      }
    }
    if (best < 0) continue;
    if (ra->motion != BodyMotion::Dynamic && rb->motion != BodyMotion::Dynamic &&
        !m->getBody0()->isActive() && !m->getBody1()->isActive()) {
      // Neither body moved, so Bullet left this manifold as it was after the last step: the pair
      // touches as it did then and cannot be an entry. It joins the pairs at rest, which keep
      // their sorted list while they stay the same (a built landmark: thousands of them).
      if (EventPairAllowed(*ra, *rb)) restingPairs.push_back(std::minmax(ra->id, rb->id));
      continue;
    }
    const btManifoldPoint& pt = m->getContactPoint(best);
    AddTouch(current, *ra, *rb, bestDistance, pt.getPositionWorldOnB(), pt.m_normalWorldOnB);
  }
  // Compared in the order gathered, before any sorting, so a scene at rest pays for one pass over
  // the list and keeps restingSorted from the step before.
  if (restingPairs != restingPairsBefore) {
    restingSorted = restingPairs;
    std::sort(restingSorted.begin(), restingSorted.end());
    restingSorted.erase(std::unique(restingSorted.begin(), restingSorted.end()), restingSorted.end());
  }
  // This step's list becomes the one the next step compares with, and the older one is emptied for
  // reuse.
  restingPairs.swap(restingPairsBefore);
  restingPairs.clear();
  for (CapsuleMover* mover : movers) mover->CollectTouches(current);
  current.insert(current.end(), moverHits.begin(), moverHits.end());
  moverHits.clear();

  // Distance is the last key because std::unique keeps the first of equal pairs: of the pair (2,
  // 5) at 0.01 and again at -0.03, the deeper one stays.
  std::sort(current.begin(), current.end(), [](const TouchPair& x, const TouchPair& y) {
    if (x.a != y.a) return x.a < y.a;
    if (x.b != y.b) return x.b < y.b;
    return x.distance < y.distance;
  });
  current.erase(std::unique(current.begin(), current.end(),
                            [](const TouchPair& x, const TouchPair& y) { return x.a == y.a && x.b == y.b; }),
                current.end());
}

void PhysicsWorld::Impl::RaiseEntryEvents() {
  // A pair that did not touch after the last step enters now.
  const std::vector<TouchPair>& current = touchScratch;
  std::vector<std::pair<BodyId, BodyId>>& now = touchingScratch;
  now.clear();
  // The pairs at rest touched after the last step too; they are merged in without a look.
  auto resting = restingSorted.cbegin();
  for (const TouchPair& p : current) {
    const std::pair<BodyId, BodyId> key{p.a, p.b};
    // Merges two sorted lists: with (1, 2) and (3, 9) at rest and (2, 4) current, the result is
    // (1, 2), (2, 4), (3, 9). A pair found in both goes in once.
    for (; resting != restingSorted.cend() && *resting <= key; ++resting)
      if (*resting != key) now.push_back(*resting);
    now.push_back(key);
    // touching still holds the pairs of the previous step here, and it is sorted because the merge
    // below built it so.
    if (std::binary_search(touching.begin(), touching.end(), key)) continue;
    ContactEvent e;
    e.kind = p.trigger ? ContactKind::TriggerEnter : ContactKind::CollisionEnter;
    e.a = p.a;
    e.b = p.b;
    e.point = p.point;
    e.normal = p.normal;
    events.push_back(e);
  }
  now.insert(now.end(), resting, restingSorted.cend());
  // Replaced only after the loop has read it. A pair that came apart drops out without an event
  // and raises an entry when it touches again.
  touching.swap(now);
}

// ---------------------------------------------------------------------------------------------
// PhysicsWorld

PhysicsWorld::PhysicsWorld()
    : impl(std::make_unique<Impl>()), colliders(std::make_unique<ColliderRegistry>(*this)) {}
// The registry was made over this world, so it goes while impl is still there for its calls.
PhysicsWorld::~PhysicsWorld() {
  colliders.reset();
}

// An engine that has no physics world yet gets one on the first call, so callers need no setup of
// their own.
PhysicsWorld& PhysicsWorld::Of(Engine& engine) {
  if (PhysicsWorld* w = engine.GetSystem<PhysicsWorld>()) return *w;
  return *engine.AddSystem(std::make_unique<PhysicsWorld>());
}

void PhysicsWorld::FixedStep(Engine&, float dt) {
  // The registry has its turn on both sides of the step; calling Step directly leaves it out.
  colliders->BeforeStep();
  Step(dt);
  colliders->AfterStep();
}

void PhysicsWorld::SceneLoaded(Engine& engine) {
  // Parsing runs with exceptions off: text that is not JSON gives a discarded value, which is not
  // an object, and the function returns without changing anything.
  const nlohmann::json settings = nlohmann::json::parse(engine.SceneSettings(), nullptr, false);
  if (!settings.is_object() || !settings.contains("physics")) return;
  const nlohmann::json& physics = settings["physics"];
  if (!physics.is_object()) {
    Log::Error("Physics: scene setting \"physics\" must be an object");
    return;
  }
  if (physics.contains("gravity")) {
    const auto& g = physics["gravity"];
    if (g.is_array() && g.size() == 3 && g[0].is_number() && g[1].is_number() && g[2].is_number())
      SetGravity({g[0].get<float>(), g[1].get<float>(), g[2].get<float>()});
    else
      Log::Error("Physics: scene setting \"physics.gravity\" must be three numbers");
  }
  if (physics.contains("fallLimit")) {
    if (physics["fallLimit"].is_number())
      SetFallLimit(physics["fallLimit"].get<float>());
    else
      Log::Error("Physics: scene setting \"physics.fallLimit\" must be a number");
  }
  // All pairs are allowed again before the lists below are applied, so a pair missing from them
  // ends up allowed. Starting b at a takes each unordered pair once, 528 in all.
  for (int a = 0; a < 32; ++a)
    for (int b = a; b < 32; ++b) {
      IgnoreLayerCollision(a, b, false);
      IgnoreLayerContacts(a, b, false);
    }
  // A list of layer pairs (names or numbers) for `ignore`.
  auto ignorePairs = [&physics, &engine](const char* key, const std::function<void(int, int)>& ignore) {
    if (!physics.contains(key)) return;
    const auto& list = physics[key];
    if (!list.is_array()) {
      Log::Error(std::string("Physics: scene setting \"physics.") + key + "\" must be a list of layer pairs");
      return;
    }
    for (const auto& pair : list) {
      auto layerOf = [&engine](const nlohmann::json& v) {
        if (v.is_number_integer()) return v.get<int>();
        if (v.is_string()) return engine.layers.NameToLayer(v.get<std::string>());
        return -1;
      };
      const int a = pair.is_array() && pair.size() == 2 ? layerOf(pair[0]) : -1;
      const int b = pair.is_array() && pair.size() == 2 ? layerOf(pair[1]) : -1;
      // An unknown name, a value of another type or an entry that is not a pair has become -1 by
      // now. Such an entry is reported and skipped, and the rest of the list still applies.
      if (a < 0 || b < 0 || a > 31 || b > 31) {
        Log::Error("Physics: unknown layer pair " + pair.dump() + " in \"physics." + key + "\"");
        continue;
      }
      ignore(a, b);
    }
  };
  ignorePairs("ignoreLayerCollisions", [this](int a, int b) { IgnoreLayerCollision(a, b, true); });
  ignorePairs("ignoreLayerContacts", [this](int a, int b) { IgnoreLayerContacts(a, b, true); });
}

BodyId PhysicsWorld::CreateBody(const BodyDesc& desc) {
  return impl->Create(desc, false);
}
void PhysicsWorld::DestroyBody(BodyId id) {
  if (BodyRec* rec = impl->Get(id); rec && rec->isMover) {
    Log::Error("Physics: a mover's body is destroyed with its CapsuleMover");
    return;
  }
  impl->Destroy(id);
}
bool PhysicsWorld::IsValid(BodyId id) const {
  return impl->Get(id) != nullptr;
}

bool PhysicsWorld::SetShape(BodyId id, const ShapeDesc& desc) {
  BodyRec* rec = impl->Get(id);
  if (!rec) return false;
  std::string error;
  std::unique_ptr<btTriangleMesh> mesh;
  // Built before the body is touched, so a refused shape leaves the old one in place.
  auto shape = BuildShape(desc, mesh, error);
  auto what = [rec] {
    return rec->debugName.empty() ? std::string("shape") : "shape of \"" + rec->debugName + "\"";
  };
  if (!shape) {
    Log::Error("Physics: " + what() + " not changed: " + error);
    return false;
  }
  if (desc.type == ShapeType::TriangleMesh && rec->wantMotion == BodyMotion::Dynamic) {
    Log::Error("Physics: " + what() + " not changed: a triangle mesh cannot be dynamic");
    return false;
  }
  // Read before rec->center changes, because the object's position is worked out from the body's
  // pose and the old centre.
  const Vector3 position = GetPosition(id);
  const Quaternion rotation = GetRotation(id);
  // Noted first, as RemoveFromWorld clears both flags.
  const bool wasInWorld = rec->inWorld || rec->addQueued;
  impl->RemoveFromWorld(*rec);
  // The old shape goes before the old mesh, which it may still point into.
  rec->shape = std::move(shape);
  rec->mesh = std::move(mesh);
  rec->center = desc.type == ShapeType::TriangleMesh ? Vector3::Zero() : desc.center;
  rec->body->setCollisionShape(rec->shape.get());
  // The inertia of a dynamic body depends on its shape and has to be worked out again.
  ConfigureBody(*rec, impl->world.getGravity());
  const btTransform t = impl->BodyTransform(*rec, position, rotation);
  rec->body->setWorldTransform(t);
  rec->body->setInterpolationWorldTransform(t);
  if (wasInWorld) impl->AddToWorld(*rec);
  return true;
}

void PhysicsWorld::SetEnabled(BodyId id, bool enabled) {
  BodyRec* rec = impl->Get(id);
  if (!rec || rec->enabled == enabled) return;
  rec->enabled = enabled;
  if (enabled) {
    if (!rec->changeQueued)
      impl->AddToWorld(*rec);
    else {
      // Apply the queued change now so the body enters the world in its new state.
      rec->motion = rec->wantMotion;
      rec->trigger = rec->wantTrigger;
      rec->layer = rec->wantLayer;
      // The id stays in queuedChanges; ApplyQueuedChanges will find wanted and applied state equal
      // and leave the body as it is.
      ConfigureBody(*rec, impl->world.getGravity());
      impl->AddToWorld(*rec);
    }
  } else {
    impl->RemoveFromWorld(*rec);
    impl->ForgetPairsOf(id);
  }
}
bool PhysicsWorld::IsEnabled(BodyId id) const {
  const BodyRec* rec = impl->Get(id);
  return rec && rec->enabled;
}

void PhysicsWorld::SetMotion(BodyId id, BodyMotion motion) {
  BodyRec* rec = impl->Get(id);
  if (!rec || rec->wantMotion == motion) return;
  if (rec->isMover) {
    Log::Error("Physics: a mover's motion cannot change");
    return;
  }
  // BuildShape hands out a mesh only for triangle meshes, so this pointer tells the shape's type.
  if (motion == BodyMotion::Dynamic && rec->mesh) {
    Log::Error("Physics: a triangle mesh cannot be dynamic; it stays " +
               std::string(MotionName(rec->wantMotion)));
    return;
  }
  rec->wantMotion = motion;
  impl->QueueChange(*rec);
}
void PhysicsWorld::SetKinematic(BodyId id, bool kinematic) {
  // False asks for a dynamic body, so it also sets a static one free.
  SetMotion(id, kinematic ? BodyMotion::Kinematic : BodyMotion::Dynamic);
}
void PhysicsWorld::SetTrigger(BodyId id, bool trigger) {
  BodyRec* rec = impl->Get(id);
  if (!rec || rec->wantTrigger == trigger || rec->isMover) return;
  rec->wantTrigger = trigger;
  impl->QueueChange(*rec);
}
void PhysicsWorld::SetLayer(BodyId id, int layer) {
  BodyRec* rec = impl->Get(id);
  if (!rec || rec->wantLayer == layer) return;
  if (!LayerCollisionMatrix::IsValidLayer(layer)) {
    Log::Error("Physics: layer " + std::to_string(layer) + " is outside 0..31; ignored");
    return;
  }
  rec->wantLayer = layer;
  impl->QueueChange(*rec);
}
// Reports the motion last asked for, which can be ahead of the applied one until the next step. An
// unknown id reads as static.
BodyMotion PhysicsWorld::GetMotion(BodyId id) const {
  const BodyRec* rec = impl->Get(id);
  return rec ? rec->wantMotion : BodyMotion::Static;
}
int PhysicsWorld::GetLayer(BodyId id) const {
  const BodyRec* rec = impl->Get(id);
  return rec ? rec->wantLayer : 0;
}

// Takes effect at once, unlike a change of motion. The body is woken, since a sleeping one would
// stay where it is without noticing.
void PhysicsWorld::SetUseGravity(BodyId id, bool useGravity) {
  BodyRec* rec = impl->Get(id);
  if (!rec || rec->useGravity == useGravity) return;
  rec->useGravity = useGravity;
  ConfigureBody(*rec, impl->world.getGravity());
  if (rec->motion == BodyMotion::Dynamic && rec->inWorld) rec->body->activate(true);
}
// Returning early when nothing changes keeps guidedBodies an exact count; while it is 0, steps do
// no work for guided bodies.
void PhysicsWorld::SetGuided(BodyId id, bool guided) {
  BodyRec* rec = impl->Get(id);
  if (!rec || rec->guided == guided) return;
  rec->guided = guided;
  impl->guidedBodies += guided ? 1 : -1;
}
bool PhysicsWorld::IsGuided(BodyId id) const {
  const BodyRec* rec = impl->Get(id);
  return rec && rec->guided;
}
void PhysicsWorld::SetMass(BodyId id, float mass) {
  BodyRec* rec = impl->Get(id);
  if (!rec) return;
  if (!Finite(mass) || !(mass > 0)) {
    Log::Error("Physics: body mass must be positive and finite; ignored");
    return;
  }
  rec->mass = mass;
  // For other motions the mass is only stored, because their Bullet mass has to stay 0; it is used
  // once they turn dynamic.
  if (rec->motion == BodyMotion::Dynamic) ConfigureBody(*rec, impl->world.getGravity());
}
void* PhysicsWorld::GetUserPointer(BodyId id) const {
  const BodyRec* rec = impl->Get(id);
  return rec ? rec->userPointer : nullptr;
}
void PhysicsWorld::SetUserPointer(BodyId id, void* userPointer) {
  if (BodyRec* rec = impl->Get(id)) rec->userPointer = userPointer;
}

void PhysicsWorld::SetPose(BodyId id, Vector3 position, Quaternion rotation) {
  if (BodyRec* rec = impl->Get(id)) impl->SetBulletPose(*rec, position, rotation, false);
}
// Differs from SetPose for kinematic bodies alone: they get no velocity from the jump, so they do
// not sweep along what lies between.
void PhysicsWorld::TeleportPose(BodyId id, Vector3 position, Quaternion rotation) {
  if (BodyRec* rec = impl->Get(id)) impl->SetBulletPose(*rec, position, rotation, true);
}
Vector3 PhysicsWorld::GetPosition(BodyId id) const {
  const BodyRec* rec = impl->Get(id);
  return rec ? Impl::BodyPosition(*rec) : Vector3{};
}
Quaternion PhysicsWorld::GetRotation(BodyId id) const {
  const BodyRec* rec = impl->Get(id);
  return rec ? FromBt(rec->body->getWorldTransform().getRotation()) : Quaternion::Identity();
}
// The number of the last step that ended with the dynamic body awake, and 0 for other bodies and
// unknown ids. SetPose alone does not raise it.
uint64_t PhysicsWorld::PoseVersion(BodyId id) const {
  const BodyRec* rec = impl->Get(id);
  return rec && rec->motion == BodyMotion::Dynamic ? rec->poseVersion : 0;
}

Vector3 PhysicsWorld::GetVelocity(BodyId id) const {
  const BodyRec* rec = impl->Get(id);
  return rec ? FromBt(rec->body->getLinearVelocity()) : Vector3{};
}
void PhysicsWorld::SetVelocity(BodyId id, Vector3 velocity) {
  BodyRec* rec = impl->Get(id);
  if (!rec) return;
  if (!velocity.IsFinite()) {
    Log::Error("Physics: velocity ignored: not finite");
    return;
  }
  // Tests the wanted motion, so a velocity set straight after SetKinematic(id, false) is accepted
  // although the body turns dynamic only at the next step.
  if (rec->wantMotion != BodyMotion::Dynamic) return;
  rec->body->setLinearVelocity(ToBt(velocity));
  // Tells ApplyQueuedChanges to keep this velocity if the body turns dynamic in the coming step.
  rec->velocityStep = impl->stepCount + 1;
  if (rec->inWorld && rec->motion == BodyMotion::Dynamic) rec->body->activate(true);
}
Vector3 PhysicsWorld::GetAngularVelocity(BodyId id) const {
  const BodyRec* rec = impl->Get(id);
  return rec ? FromBt(rec->body->getAngularVelocity()) : Vector3{};
}
void PhysicsWorld::SetAngularVelocity(BodyId id, Vector3 velocity) {
  BodyRec* rec = impl->Get(id);
  if (!rec || rec->wantMotion != BodyMotion::Dynamic) return;
  if (!velocity.IsFinite()) {
    Log::Error("Physics: angular velocity ignored: not finite");
    return;
  }
  rec->body->setAngularVelocity(ToBt(velocity));
  if (rec->inWorld && rec->motion == BodyMotion::Dynamic) rec->body->activate(true);
}
float PhysicsWorld::SqrSpeed(BodyId id) const {
  return GetVelocity(id).SqrMagnitude();
}
bool PhysicsWorld::IsSleeping(BodyId id) const {
  const BodyRec* rec = impl->Get(id);
  if (!rec || !rec->inWorld) return true;
  // Kinematic bodies are put to sleep by WakeMovedBodies, so its flag gives the answer here.
  if (rec->motion == BodyMotion::Kinematic) return !rec->kinematicAwake;
  return !rec->body->isActive();
}
void PhysicsWorld::WakeUp(BodyId id) {
  BodyRec* rec = impl->Get(id);
  if (rec && rec->inWorld && rec->motion == BodyMotion::Dynamic) rec->body->activate(true);
}

// Only adds to the sum of its kind. The mass comes in when the step applies the sums, so a SetMass
// made between the two still counts.
void PhysicsWorld::AddForce(BodyId id, Vector3 force, ForceMode mode) {
  BodyRec* rec = impl->Get(id);
  if (!rec || rec->wantMotion != BodyMotion::Dynamic) return;
  if (!force.IsFinite()) {
    Log::Error("Physics: force ignored: not finite");
    return;
  }
  const btVector3 f = ToBt(force);
  switch (mode) {
    case ForceMode::Force:
      rec->force += f;
      break;
    case ForceMode::Acceleration:
      rec->acceleration += f;
      break;
    case ForceMode::Impulse:
      rec->impulse += f;
      break;
    case ForceMode::VelocityChange:
      rec->velocityChange += f;
      break;
  }
  // Keeps the id from being listed again when several forces arrive before the step.
  if (!rec->forceQueued) {
    rec->forceQueued = true;
    impl->forced.push_back(id);
  }
}

void PhysicsWorld::AddExplosionForce(BodyId id, float force, Vector3 centre, float radius,
                                     float upwardsModifier, ForceMode mode) {
  BodyRec* rec = impl->Get(id);
  if (!rec || rec->wantMotion != BodyMotion::Dynamic) return;
  if (!Finite(force) || !centre.IsFinite() || !Finite(radius) || !Finite(upwardsModifier)) {
    Log::Error("Physics: explosion ignored: a value is not finite");
    return;
  }
  if (!(radius > 0)) return;
  const Vector3 at = FromBt(rec->body->getWorldTransform().getOrigin());  // centre of mass
  const float distance = Vector3::Distance(at, centre);
  if (distance >= radius) return;
  // The modifier lowers the point the push seems to come from, which tilts the direction upwards;
  // the fall-off still uses the distance to the true centre.
  Vector3 dir = at - (centre - Vector3::Up() * upwardsModifier);
  const float len = dir.Magnitude();
  // A body right at that point has no direction to be pushed in, so it goes straight up.
  dir = len > 1e-6f ? dir / len : Vector3::Up();
  // The push fades evenly to 0 at the radius: force 100 with radius 10 gives 60 at distance 4.
  AddForce(id, dir * (force * (1.0f - distance / radius)), mode);
}

std::vector<BodyId> PhysicsWorld::OverlapSphere(Vector3 centre, float radius, uint32_t layerMask,
                                                bool includeTriggers) const {
  std::vector<BodyId> out;
  OverlapSphere(centre, radius, out, layerMask, includeTriggers);
  return out;
}

namespace {

/// The bodies a sphere query reports: in the world, on a layer of the mask, triggers if asked.
struct SphereQuery : SphereOverlap::Visitor {
  uint32_t mask = 0;
  bool triggers = true;
  bool firstOnly = false;
  std::vector<BodyId>* out = nullptr;
  bool Wants(const btCollisionObject& object) const override {
    // A mask of 0x5 admits layers 0 and 2. The layer and trigger flag are the applied ones, so a
    // queued change shows only after the next step.
    const BodyRec* rec = PhysicsWorld::Impl::RecOf(&object);
    return rec && rec->inWorld && ((mask >> rec->layer) & 1u) && (triggers || !rec->trigger);
  }
  bool Found(const btCollisionObject& object) override {
    out->push_back(PhysicsWorld::Impl::RecOf(&object)->id);
    // False with firstOnly set, as one body is enough for CheckSphere to answer.
    return !firstOnly;
  }
};

}  // namespace

// Collects into the shared overlapScratch, so a list that a caller is still reading there gets
// replaced.
bool PhysicsWorld::CheckSphere(Vector3 centre, float radius, uint32_t layerMask, bool includeTriggers) const {
  QuerySphere(centre, radius, impl->overlapScratch, layerMask, includeTriggers, true);
  return !impl->overlapScratch.empty();
}

// Sorting by id gives creation order and makes the result independent of the order the search came
// upon the bodies.
void PhysicsWorld::OverlapSphere(Vector3 centre, float radius, std::vector<BodyId>& out, uint32_t layerMask,
                                 bool includeTriggers) const {
  QuerySphere(centre, radius, out, layerMask, includeTriggers, false);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
}

void PhysicsWorld::QuerySphere(Vector3 centre, float radius, std::vector<BodyId>& out, uint32_t layerMask,
                               bool includeTriggers, bool firstOnly) const {
  // Emptied before the checks, so a refused query leaves no old results in the caller's list.
  out.clear();
  if (!centre.IsFinite() || !Finite(radius) || radius < 0) {
    Log::Error("Physics: sphere query ignored: centre or radius invalid");
    return;
  }
  // A radius of 0 is allowed and asks about a point; the shape still gets a small size.
  btSphereShape sphere(std::max(radius, 1e-4f));
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(centre)));
  SphereQuery query;
  query.mask = layerMask;
  query.triggers = includeTriggers;
  query.firstOnly = firstOnly;
  query.out = &out;
  // Bodies created since the last step may still be waiting in queuedAdds, where the search could
  // not find them.
  impl->FlushAdds();
  SphereOverlap::Find(impl->world, probe, query);
}

void PhysicsWorld::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
  if (!LayerCollisionMatrix::IsValidLayer(layerA) || !LayerCollisionMatrix::IsValidLayer(layerB)) {
    Log::Error("Physics: layer outside 0..31 in IgnoreLayerCollision");
    return;
  }
  // A setting that changes nothing returns here, because layersChanged makes the next step take
  // every body in the world out and back in.
  if (impl->layers.Collides(layerA, layerB) == !ignore) return;
  impl->layers.SetCollides(layerA, layerB, !ignore);
  impl->layersChanged = true;
  ++impl->worldEdits;  // movers' queries read the matrix at once
}
bool PhysicsWorld::GetIgnoreLayerCollision(int layerA, int layerB) const {
  return !impl->layers.Collides(layerA, layerB);
}

// This matrix is read by BroadphasePairAllowed and not by MoverBlockedBy, so a mover is still
// stopped by bodies on layers whose contacts are ignored.
void PhysicsWorld::IgnoreLayerContacts(int layerA, int layerB, bool ignore) {
  if (!LayerCollisionMatrix::IsValidLayer(layerA) || !LayerCollisionMatrix::IsValidLayer(layerB)) {
    Log::Error("Physics: layer outside 0..31 in IgnoreLayerContacts");
    return;
  }
  if (impl->restingContacts.Collides(layerA, layerB) == !ignore) return;
  impl->restingContacts.SetCollides(layerA, layerB, !ignore);
  impl->layersChanged = true;
}

bool PhysicsWorld::GetIgnoreLayerContacts(int layerA, int layerB) const {
  return !impl->restingContacts.Collides(layerA, layerB);
}

void PhysicsWorld::Step(float dt) {
  // WakeMovedBodies divides by dt to get velocities, so 0 is refused too. A refused step leaves
  // the events of the last one in place.
  if (!Finite(dt) || !(dt > 0)) {
    Log::Error("Physics: step ignored: the step time must be positive and finite");
    return;
  }
  impl->Step(dt);
}
// The next step clears and refills this list, so copy what has to last longer.
const std::vector<ContactEvent>& PhysicsWorld::Events() const {
  return impl->events;
}

void PhysicsWorld::SetGravity(Vector3 gravity) {
  if (!gravity.IsFinite()) {
    Log::Error("Physics: gravity ignored: not finite");
    return;
  }
  impl->world.setGravity(ToBt(gravity));
  // Bullet passes new gravity only to awake bodies in its list; going through the records reaches
  // sleeping and disabled ones as well, and respects useGravity. It wakes nobody.
  for (auto& rec : impl->bodies)
    if (rec && rec->motion == BodyMotion::Dynamic) ConfigureBody(*rec, ToBt(gravity));
}
// Used after each simulation, where an awake dynamic body whose origin lies below this height is
// stopped and put to sleep.
void PhysicsWorld::SetFallLimit(float y) {
  if (!std::isfinite(y)) {
    Log::Error("Physics: the fall limit must be a finite height");
    return;
  }
  impl->fallLimit = y;
}
float PhysicsWorld::GetFallLimit() const {
  return impl->fallLimit;
}

Vector3 PhysicsWorld::GetGravity() const {
  return FromBt(impl->world.getGravity());
}
float PhysicsWorld::GetContactOffset() const {
  return impl->contactOffset;
}

// Counts all records, disabled bodies included.
int PhysicsWorld::BodyCount() const {
  return impl->liveBodies;
}
uint64_t PhysicsWorld::StaticSolidVersion() const {
  return impl->staticSolidVersion;
}
int PhysicsWorld::AwakeBodyCount() const {
  // Bullet does not list static and kinematic bodies, so those awake are taken from the list that
  // WakeMovedBodies left at the last step.
  int n = static_cast<int>(impl->awakeKinematic.size());
  const auto& dynamicBodies = impl->world.getNonStaticRigidBodies();
  for (int i = 0; i < dynamicBodies.size(); ++i)
    if (dynamicBodies[i]->isActive()) ++n;
  return n;
}
// These are pairs whose bounding boxes overlap; their shapes need not touch.
int PhysicsWorld::PairCount() const {
  return impl->world.getPairCache()->getNumOverlappingPairs();
}
