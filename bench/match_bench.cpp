// Cost of playing the game: whole autoplayed levels, one frame of Level1 by phase, that frame
// against bare Bullet and Detour doing the same bodies and agents, resting-brick fields, heap
// allocations per frame and the scene load. Built by ./test, not run by it; figures and commands
// in docs/PERFORMANCE.md:
//   build/release/bench/match_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <DetourCrowd.h>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/LevelSession.h"
#include "game/bricks/Brick.h"
#include "platform/core/Engine.h"
#include "platform/core/FrameProfile.h"
#include "platform/core/Log.h"
#include "platform/core/Template.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/navigation/NavigationSystem.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CharacterMover.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/PhysicsWorldImpl.h"
#include "tests/support/AllocationCounter.h"

// Heap allocations are counted by tests/support/AllocationCounter.cpp, linked into this benchmark.

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

/// This thread's CPU time [s]: on a shared machine, closer than the wall clock to what an idle
/// core would take.
double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

constexpr uint64_t kSeed = 1;
// Game time from the scene load to the measured frames: the start tap, the first targets [s].
constexpr double kWarmUpSeconds = 10.0;
// Frames measured per repetition of the steady-play benchmarks (30 s of play).
constexpr int kSteadyFrames = 1800;

using Session = LevelSession;

/// Steady play: a session warmed up past the start of the level. Throws if the level is over
/// before the measured frames are done (the figures would then not be of a running level).
std::unique_ptr<Session> SteadySession() {
  auto s = std::make_unique<Session>(kSeed);
  s->PlayUntil(kWarmUpSeconds);
  if (s->Over()) throw std::runtime_error("the level ended during the warm-up");
  return s;
}

// --- a. whole levels -------------------------------------------------------------------------------

/// One autoplayed level per iteration, from the engine's creation to the level's end as the
/// executable runs it. game_s_per_wall_s is the figure (budget >= 200).
void BM_AutoplayLevel(benchmark::State& state) {
  double gameSeconds = 0;
  double wallSeconds = 0;
  int64_t frames = 0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    Session s(kSeed);
    while (s.Frame()) {
    }
    wallSeconds += Seconds(Clock::now() - start);
    gameSeconds += s.GetEngine().time.time;
    frames += s.GetEngine().time.frameCount;
  }
  state.counters["game_s_per_wall_s"] = gameSeconds / wallSeconds;
  state.counters["game_s"] = gameSeconds / static_cast<double>(state.iterations());
  state.counters["us_per_frame"] = wallSeconds * 1e6 / static_cast<double>(frames);
}
BENCHMARK(BM_AutoplayLevel)->Unit(benchmark::kMillisecond)->Iterations(1);

/// Ten autoplayed levels in one run (the landmarks come round in turn, so each is played at least
/// twice): game_s_per_wall_s over the whole run (goal >= 1,000; game_s_per_cpu_s counts this
/// thread's CPU time instead, for a shared machine), and per landmark (`cpu_rate_t0` ..
/// `cpu_rate_t3`, the level line's "template", game seconds per CPU second), each level timed from
/// the frame after the previous level's line to its own line (its load, play and end screens).
/// costliest_over_cheapest compares the landmarks (goal <= 1.2).
void BM_AutoplayTenLevels(benchmark::State& state) {
  constexpr int kLevels = 10;
  double gameSeconds = 0;
  double wallSeconds = 0;
  double cpuSeconds = 0;
  std::array<double, 4> templateGame{};
  std::array<double, 4> templateCpu{};
  for (auto _ : state) {
    Session s(kSeed, true, kLevels);
    const Clock::time_point start = Clock::now();
    const double cpuStart = ThreadCpuSeconds();
    double levelCpuStart = cpuStart;
    double levelGameStart = 0;
    std::string last;
    auto noteLevel = [&] {
      const std::string& line = s.Runner().LastLine();
      if (line == last) return;
      last = line;
      const double cpu = ThreadCpuSeconds();
      const size_t at = line.find("\"template\":");
      const int t = at == std::string::npos ? -1 : std::atoi(line.c_str() + at + 11);
      if (t >= 0 && t < 4) {
        templateCpu[static_cast<size_t>(t)] += cpu - levelCpuStart;
        templateGame[static_cast<size_t>(t)] += s.GetEngine().time.time - levelGameStart;
      }
      levelCpuStart = cpu;
      levelGameStart = s.GetEngine().time.time;
    };
    while (s.Frame()) noteLevel();
    noteLevel();
    wallSeconds += Seconds(Clock::now() - start);
    cpuSeconds += ThreadCpuSeconds() - cpuStart;
    gameSeconds += s.GetEngine().time.time;
  }
  state.counters["game_s_per_wall_s"] = gameSeconds / wallSeconds;
  state.counters["game_s_per_cpu_s"] = gameSeconds / cpuSeconds;
  double best = 0;
  double worst = 0;
  for (size_t t = 0; t < 4; ++t) {
    const double rate = templateCpu[t] > 0 ? templateGame[t] / templateCpu[t] : 0;
    state.counters["cpu_rate_t" + std::to_string(t)] = rate;
    if (rate <= 0) continue;
    best = std::max(best, rate);
    worst = worst == 0 ? rate : std::min(worst, rate);
  }
  state.counters["costliest_over_cheapest"] = worst > 0 ? best / worst : 0;
}
BENCHMARK(BM_AutoplayTenLevels)->Unit(benchmark::kMillisecond)->Iterations(1);

/// The four landmarks side by side: one autoplayed level of each (`--template T`) for each of six
/// seeds, interleaved seed by seed so that the machine's drift falls on all four alike. Each level
/// is played three times in a row and its cheapest run counts: the work is the same each time, so
/// the cheapest is the one the machine disturbed least. Per landmark (`cpu_rate_t0` ..
/// `cpu_rate_t3`): game seconds per CPU second of its levels, each timed from its scene load to its
/// line; costliest_over_cheapest compares them (goal <= 1.2).
void BM_LandmarkLevels(benchmark::State& state) {
  constexpr int kSeeds = 6;
  constexpr int kRuns = 3;
  std::array<double, 4> game{};
  std::array<double, 4> cpu{};
  for (auto _ : state)
    for (int seed = 1; seed <= kSeeds; ++seed)
      for (int t = 0; t < 4; ++t) {
        double cheapest = 0;
        double seconds = 0;
        for (int run = 0; run < kRuns; ++run) {
          Session s(static_cast<uint64_t>(seed), false, 1, t);
          const double start = ThreadCpuSeconds();
          s.Runner().Begin();
          while (s.Frame()) {
          }
          const double used = ThreadCpuSeconds() - start;
          if (run == 0 || used < cheapest) cheapest = used;
          seconds = s.GetEngine().time.time;
        }
        cpu[static_cast<size_t>(t)] += cheapest;
        game[static_cast<size_t>(t)] += seconds;
      }
  double best = 0;
  double worst = 0;
  for (size_t t = 0; t < 4; ++t) {
    const double rate = cpu[t] > 0 ? game[t] / cpu[t] : 0;
    state.counters["cpu_rate_t" + std::to_string(t)] = rate;
    best = std::max(best, rate);
    worst = worst == 0 ? rate : std::min(worst, rate);
  }
  state.counters["costliest_over_cheapest"] = worst > 0 ? best / worst : 0;
}
BENCHMARK(BM_LandmarkLevels)->Unit(benchmark::kMillisecond)->Iterations(1);

// --- b. one frame by phase, e. allocations per frame ---------------------------------------------

/// One frame of Level1 in steady play per iteration, split by the engine's profile into logic,
/// physics and navigation [us per frame], with the heap allocations made per frame.
void BM_Level1Frame(benchmark::State& state) {
  auto s = SteadySession();
  FrameProfile profile;
  s->GetEngine().profile = &profile;
  const uint64_t allocationsBefore = AllocationCount();
  for (auto _ : state) {
    if (!s->Frame()) {
      state.SkipWithError("the level ended while measuring");
      break;
    }
  }
  const uint64_t allocations = AllocationCount() - allocationsBefore;
  const double frames = static_cast<double>(profile.frames ? profile.frames : 1);
  state.counters["logic_us"] = static_cast<double>(profile.logicNs) / 1e3 / frames;
  state.counters["physics_us"] = static_cast<double>(profile.physicsNs) / 1e3 / frames;
  state.counters["navigation_us"] = static_cast<double>(profile.navigationNs) / 1e3 / frames;
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / frames;
  state.counters["objects"] = static_cast<double>(s->GetEngine().Objects().size());
  state.counters["bodies"] = PhysicsWorld::Of(s->GetEngine()).BodyCount();
}
BENCHMARK(BM_Level1Frame)->Unit(benchmark::kMicrosecond)->Iterations(kSteadyFrames);

/// Allocations per frame alone, over a longer stretch of play, without the profile's clock reads.
void BM_Level1FrameAllocations(benchmark::State& state) {
  auto s = SteadySession();
  uint64_t allocations = 0;
  int64_t frames = 0;
  for (auto _ : state) {
    const uint64_t before = AllocationCount();
    if (!s->Frame()) {
      state.SkipWithError("the level ended while measuring");
      break;
    }
    allocations += AllocationCount() - before;
    ++frames;
  }
  state.counters["allocs_per_frame"] =
      static_cast<double>(allocations) / static_cast<double>(frames ? frames : 1);
}
BENCHMARK(BM_Level1FrameAllocations)->Unit(benchmark::kMicrosecond)->Iterations(kSteadyFrames);

// --- c. the game's frame against bare Bullet and Detour --------------------------------------------

/// A copy of a game body's shape (the game frees its own when a body goes).
std::unique_ptr<btCollisionShape> CloneShape(const btCollisionShape& shape) {
  switch (shape.getShapeType()) {
    case BOX_SHAPE_PROXYTYPE: {
      const auto& box = static_cast<const btBoxShape&>(shape);
      auto copy = std::make_unique<btBoxShape>(box.getHalfExtentsWithMargin());
      copy->setMargin(box.getMargin());
      return copy;
    }
    case SPHERE_SHAPE_PROXYTYPE:
      return std::make_unique<btSphereShape>(static_cast<const btSphereShape&>(shape).getRadius());
    case CAPSULE_SHAPE_PROXYTYPE: {
      const auto& capsule = static_cast<const btCapsuleShape&>(shape);
      const btScalar r = capsule.getRadius();
      const btScalar h = 2 * capsule.getHalfHeight();
      switch (capsule.getUpAxis()) {
        case 0:
          return std::make_unique<btCapsuleShapeX>(r, h);
        case 2:
          return std::make_unique<btCapsuleShapeZ>(r, h);
        default:
          return std::make_unique<btCapsuleShape>(r, h);
      }
    }
    default:
      throw std::runtime_error("the bare copy knows boxes, spheres and capsules only");
  }
}

/// A character mover cut down to its job, per 0.02 s step: one collide-and-slide sweep of the
/// horizontal move, one vertical sweep that snaps to the ground (or falls), one contact test of
/// what the capsule touches. It runs round a circle from where the game's character stood, at the
/// game's running speed, with gravity.
class LeanMover {
 public:
  LeanMover(btCollisionWorld& inWorld, btRigidBody& ownBody) : world(inWorld), body(ownBody) {
    shape = static_cast<const btConvexShape*>(body.getCollisionShape());
    centre = body.getWorldTransform().getOrigin() - btVector3(kRadius, 0, 0);
  }

  void Step(btScalar dt) {
    btTransform t = body.getWorldTransform();
    btVector3 position = t.getOrigin();
    angle += kSpeed * dt / kRadius;
    btVector3 target = centre + btVector3(std::cos(angle) * kRadius, 0, std::sin(angle) * kRadius);
    btVector3 move = target - position;
    move.setY(0);

    // Horizontal: one sweep, then the rest of the move along the surface hit.
    Sweep hit(&body);
    btTransform from(t.getRotation(), position);
    btTransform to(t.getRotation(), position + move);
    world.convexSweepTest(shape, from, to, hit, kSkin);
    if (hit.hasHit()) {
      const btScalar f = std::max<btScalar>(0, hit.m_closestHitFraction - 0.01f);
      btVector3 normal = hit.m_hitNormalWorld;
      normal.setY(0);
      const btVector3 rest = move * (1 - f);
      position += move * f;
      if (normal.length2() > 1e-6f) position += rest - normal.normalized() * rest.dot(normal.normalized());
    } else {
      position += move;
    }

    // Vertical: the fall of this step plus a little, snapping to what it lands on.
    fall = grounded ? -2.0f : fall - 9.81f * dt;
    const btVector3 down(0, fall * dt - kStepOffset, 0);
    Sweep ground(&body);
    from.setOrigin(position + btVector3(0, kStepOffset, 0));
    to.setOrigin(position + down);
    world.convexSweepTest(shape, from, to, ground, kSkin);
    grounded = ground.hasHit() && ground.m_hitNormalWorld.y() > 0.7f;
    position = from.getOrigin().lerp(to.getOrigin(), ground.hasHit() ? ground.m_closestHitFraction : 1);
    t.setOrigin(position);
    body.setWorldTransform(t);

    // What the capsule touches now (triggers it stands in, solids it rests against).
    Touches touches;
    world.contactTest(&body, touches);
    touched += touches.count;
  }
  int64_t Touched() const { return touched; }

 private:
  static constexpr btScalar kRadius = 4;
  static constexpr btScalar kSpeed = 6;
  static constexpr btScalar kStepOffset = 0.3f;
  static constexpr btScalar kSkin = 0.01f;

  struct Sweep : btCollisionWorld::ClosestConvexResultCallback {
    explicit Sweep(const btCollisionObject* mover)
        : ClosestConvexResultCallback(btVector3(0, 0, 0), btVector3(0, 0, 0)), self(mover) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      if (o == self || !o->hasContactResponse()) return false;
      return ClosestConvexResultCallback::needsCollision(proxy);
    }
    const btCollisionObject* self;
  };
  struct Touches : btCollisionWorld::ContactResultCallback {
    btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
      ++count;
      return 0;
    }
    int count = 0;
  };

  btCollisionWorld& world;
  btRigidBody& body;
  const btConvexShape* shape = nullptr;
  btVector3 centre;
  btScalar angle = 0;
  btScalar fall = 0;
  bool grounded = false;
  int64_t touched = 0;
};

/// The bodies and agents of a running game copied into a plain Bullet world and a plain Detour
/// crowd with the same shapes (copied), transforms, navmesh, agent settings and targets. Agents
/// walk to their game target and back to where they started, over and over; their bodies follow.
/// Each character mover's body gets a LeanMover, run before every 0.02 s step.
class BareCopy {
 public:
  explicit BareCopy(Engine& engine) {
    PhysicsWorld::Impl& impl = PhysicsWorld::Of(engine).GetImpl();
    world.setGravity(impl.world.getGravity());
    for (const auto& rec : impl.bodies) {
      if (!rec || !rec->inWorld) continue;
      btRigidBody& source = *rec->body;
      const bool dynamic = rec->motion == BodyMotion::Dynamic;
      const btScalar mass = dynamic ? rec->mass : 0;
      btVector3 inertia(0, 0, 0);
      shapes.push_back(CloneShape(*source.getCollisionShape()));
      btCollisionShape* shape = shapes.back().get();
      if (dynamic) shape->calculateLocalInertia(mass, inertia);
      btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
      info.m_startWorldTransform = source.getWorldTransform();
      auto body = std::make_unique<btRigidBody>(info);
      int flags = body->getCollisionFlags();
      if (!dynamic && (rec->motion == BodyMotion::Kinematic || rec->isMover))
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
      if (rec->trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
      body->setCollisionFlags(flags);
      if (dynamic) {
        body->setLinearVelocity(source.getLinearVelocity());
        body->setAngularVelocity(source.getAngularVelocity());
      }
      world.addRigidBody(body.get());
      if (rec->isMover) movers.push_back(std::make_unique<LeanMover>(world, *body));
      byGameBody[rec->id] = body.get();
      bodies.push_back(std::move(body));
    }

    world.setInternalTickCallback(
        [](btDynamicsWorld* w, btScalar step) {
          for (auto& m : static_cast<BareCopy*>(w->getWorldUserInfo())->movers) m->Step(step);
        },
        this, true);

    NavigationSystem& nav = NavigationSystem::Of(engine);
    crowd = dtAllocCrowd();
    // As many slots as the game's crowd starts with (it grows only past eight agents).
    if (!nav.Mesh().IsBuilt() || !crowd->init(8, 2.0f, nav.Mesh().DetourMesh()))
      throw std::runtime_error("no navmesh to copy");
    dtObstacleAvoidanceParams avoidance = *crowd->getObstacleAvoidanceParams(0);
    avoidance.velBias = 0.5f;
    avoidance.adaptiveDivs = 5;
    avoidance.adaptiveRings = 2;
    avoidance.adaptiveDepth = 2;
    crowd->setObstacleAvoidanceParams(0, &avoidance);
    *crowd->getEditableFilter(0) = nav.Mesh().Filter();
    query = nav.Mesh().DetourQuery();
    filter = nav.Mesh().Filter();
    for (NavMeshAgent* a : engine.FindObjectsOfType<NavMeshAgent>()) {
      dtCrowdAgentParams p{};
      p.radius = a->radius;
      p.height = a->height;
      p.maxAcceleration = a->acceleration;
      p.maxSpeed = a->speed;
      p.collisionQueryRange = std::max(a->radius * 12.0f, 1.0f);
      p.pathOptimizationRange = std::max(a->radius * 30.0f, 5.0f);
      p.separationWeight = 2.0f;
      p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION |
                      DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
      Agent agent;
      const Vector3 position = a->transform->GetPosition();
      agent.ends[0] = position;
      agent.ends[1] = a->GetDestination();
      agent.index = crowd->addAgent(&position.x, &p);
      if (Collider* c = a->gameObject->GetComponent<Collider>(); c && byGameBody.count(c->GetBodyId())) {
        agent.body = byGameBody[c->GetBodyId()];
        agent.bodyOffset =
            agent.body->getWorldTransform().getOrigin() - btVector3(position.x, position.y, position.z);
        agent.body->setActivationState(DISABLE_DEACTIVATION);
      }
      if (agent.index >= 0) {
        agents.push_back(agent);
        Head(agents.back());
      }
    }
  }
  ~BareCopy() {
    for (auto& b : bodies) world.removeRigidBody(b.get());
    dtFreeCrowd(crowd);
  }
  BareCopy(const BareCopy&) = delete;
  BareCopy& operator=(const BareCopy&) = delete;

  /// One frame of 1/60 s: Bullet's own fixed 0.02 s steps, the crowd, the agents' bodies.
  void Frame() {
    constexpr float dt = Engine::kHeadlessFrame;
    world.stepSimulation(dt, 8, 0.02f);
    for (Agent& a : agents) {
      const float* pos = crowd->getAgent(a.index)->npos;
      const Vector3& end = a.ends[a.heading];
      const float dx = pos[0] - end.x;
      const float dz = pos[2] - end.z;
      if (dx * dx + dz * dz < 0.25f) {
        a.heading = 1 - a.heading;
        Head(a);
      }
    }
    crowd->update(dt, nullptr);
    for (Agent& a : agents) {
      if (!a.body) continue;
      const float* pos = crowd->getAgent(a.index)->npos;
      btTransform t = a.body->getWorldTransform();
      t.setOrigin(btVector3(pos[0], pos[1], pos[2]) + a.bodyOffset);
      a.body->getMotionState() ? a.body->getMotionState()->setWorldTransform(t)
                               : a.body->setWorldTransform(t);
    }
  }
  int BodyCount() const { return static_cast<int>(bodies.size()); }
  int AgentCount() const { return static_cast<int>(agents.size()); }
  int MoverCount() const { return static_cast<int>(movers.size()); }
  /// Contact points the lean movers' contact tests found, in all (a check that they touch).
  int64_t MoverTouches() const {
    int64_t n = 0;
    for (const auto& m : movers) n += m->Touched();
    return n;
  }

 private:
  struct Agent {
    int index = -1;
    Vector3 ends[2];
    int heading = 1;
    btRigidBody* body = nullptr;
    btVector3 bodyOffset{0, 0, 0};
  };

  void Head(Agent& a) {
    const Vector3& target = a.ends[a.heading];
    const float extents[3] = {2, 4, 2};
    dtPolyRef ref = 0;
    float nearest[3];
    query->findNearestPoly(&target.x, extents, &filter, &ref, nearest);
    if (ref) crowd->requestMoveTarget(a.index, ref, nearest);
  }

  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  std::vector<std::unique_ptr<LeanMover>> movers;
  std::map<BodyId, btRigidBody*> byGameBody;
  dtCrowd* crowd = nullptr;
  const dtNavMeshQuery* query = nullptr;
  dtQueryFilter filter;
  std::vector<Agent> agents;
};

/// Per iteration one game frame and one bare frame, each timed; game_over_bare is the figure
/// (goal <= 1.5).
void BM_Level1FrameVsBare(benchmark::State& state) {
  auto s = SteadySession();
  BareCopy bare(s->GetEngine());
  for (int i = 0; i < 30; ++i) bare.Frame();  // settle the copies' first steps
  double gameSeconds = 0;
  double bareSeconds = 0;
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    if (!s->Frame()) {
      state.SkipWithError("the level ended while measuring");
      break;
    }
    const Clock::time_point t1 = Clock::now();
    bare.Frame();
    const Clock::time_point t2 = Clock::now();
    gameSeconds += Seconds(t1 - t0);
    bareSeconds += Seconds(t2 - t1);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["game_us"] = gameSeconds * 1e6 / n;
  state.counters["bare_us"] = bareSeconds * 1e6 / n;
  state.counters["game_over_bare"] = gameSeconds / bareSeconds;
  state.counters["bodies"] = bare.BodyCount();
  state.counters["agents"] = bare.AgentCount();
  state.counters["movers"] = bare.MoverCount();
  state.counters["lean_touches_per_frame"] = static_cast<double>(bare.MoverTouches()) / n;
}
BENCHMARK(BM_Level1FrameVsBare)->Unit(benchmark::kMicrosecond)->Iterations(kSteadyFrames);

// --- d. resting bricks -----------------------------------------------------------------------------

/// Runs round a circle through the field at 6 units/s, with gravity as the game applies it.
class CircleRunner : public Component {
  BY_COMPONENT("CircleRunner")

 public:
  float angle = 0;
  float radius = 6;
  void FixedUpdate() override {
    auto* mover = gameObject->GetComponent<CharacterMover>();
    if (!mover) return;
    const float dt = GetEngine().time.fixedDeltaTime;
    angle += 6.0f * dt / radius;
    const Vector3 target{std::cos(angle) * radius, 0, std::sin(angle) * radius};
    Vector3 step = target - transform->GetPosition();
    step.y = 0;
    mover->Move(step);
    if (mover->IsGrounded()) fall = -2;
    fall -= 9.81f * dt;
    mover->Move({0, fall * dt, 0});
  }

 private:
  float fall = 0;
};

/// A field of `count` resting bricks from the game's brick template, one unit apart, on a floor,
/// with four characters running through it; the engine has every system the game has. The frame
/// time should hardly grow with the field (budget: 2,500 bricks <= 1.5 x 100 bricks).
void BM_RestingBricks(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  Log::SetStderrLevel(LogLevel::Warning);
  GameSetup::Options options;
  options.seed = kSeed;
  auto engine = GameSetup::CreateEngine(options);
  std::shared_ptr<Template> brick = engine->assets.LoadTemplate("templates/brick.tpl.json");
  engine->LoadSceneBuiltBy("Bricks", [&](Engine& e) {
    GameObject* floor = e.CreateObject("Floor");
    floor->transform->SetPosition({0, -0.5f, 0});
    floor->AddComponent<BoxCollider>()->size = {200, 1, 200};
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
    for (int i = 0; i < count; ++i) {
      const float x = static_cast<float>(i % side) - static_cast<float>(side) / 2.0f + 0.5f;
      const float z = static_cast<float>(i / side) - static_cast<float>(side) / 2.0f + 0.5f;
      e.Instantiate(*brick, {x, 0.175f, z}, Quaternion());
    }
    for (int i = 0; i < 4; ++i) {
      GameObject* c = e.CreateObject("Character");
      const float a = 1.57f * static_cast<float>(i);
      c->transform->SetPosition({std::cos(a) * 6, 0, std::sin(a) * 6});
      c->AddComponent<CharacterMover>()->center = {0, 1, 0};
      c->AddComponent<CircleRunner>()->angle = a;
    }
  });
  for (int i = 0; i < 60; ++i) engine->Step();
  for (auto _ : state) engine->Step();
  state.counters["bricks"] = count;
  state.counters["objects"] = static_cast<double>(engine->Objects().size());
}
BENCHMARK(BM_RestingBricks)->Arg(100)->Arg(2500)->Unit(benchmark::kMicrosecond);

// --- f. scene load -----------------------------------------------------------------------------------

/// Loading Level1 (scene file, every part's creation hooks, the navmesh build) through its first
/// frame, per iteration on a fresh engine (budget < 100 ms).
void BM_SceneLoadToFirstFrame(benchmark::State& state) {
  double navmeshMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto s = std::make_unique<Session>(kSeed, false);
    state.ResumeTiming();
    s->Runner().Begin();
    s->Frame();
    state.PauseTiming();
    navmeshMs += NavigationSystem::Of(s->GetEngine()).Mesh().LastBuildMilliseconds();
    s.reset();
    state.ResumeTiming();
  }
  state.counters["navmesh_ms"] = navmeshMs / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SceneLoadToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
