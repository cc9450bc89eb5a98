// Cost of one physics step with a field of resting bricks and running characters, and with
// loose bricks tumbling. Built by ./test, not run by it:
//   build/<dir>/bench/physics_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleMover.h"
#include "platform/physics/CharacterMover.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"

namespace {

// Fifty steps make one simulated second. Runner::Step has its own fixed 0.12 units a call, which
// is 6 units/s only while this stays 0.02.
constexpr float kStep = 0.02f;  // [s]
constexpr Vector3 kBrickSize{0.6f, 0.3f, 0.3f};

MoverSettings Character() {
  MoverSettings s;
  s.center = {0, 1, 0};
  return s;
}

/// Field of `count` resting bricks (kinematic triggers) on a grid with 1-unit spacing.
std::vector<Vector3> FieldPositions(int count) {
  // Rounding up keeps side * side at or above count: 1000 gives 32, so 31 full rows and a last row
  // of 8.
  const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
  std::vector<Vector3> out;
  for (int i = 0; i < count; ++i) {
    // Centres the grid on the origin: with side 10 the x values run from -4.5 to 4.5. The height
    // 0.15 is half a brick, so bricks sit on a floor whose top is y = 0.
    const float x = static_cast<float>(i % side) - static_cast<float>(side) / 2.0f;
    const float z = static_cast<float>(i / side) - static_cast<float>(side) / 2.0f;
    out.push_back({x + 0.5f, 0.15f, z + 0.5f});
  }
  return out;
}

/// Runs round a circle over the field at 6 units/s; gravity as the game applies it.
struct Runner {
  float angle;
  float fall = 0;
  // Turning 0.02 rad per 0.12 units traces a circle of radius 6, about 314 calls a lap. It passes
  // through the starting point and is not centred on the origin.
  Vector3 Step() {
    angle += 0.02f;
    return {std::cos(angle) * 0.12f, 0, std::sin(angle) * 0.12f};
  }
  // A template, so CapsuleMover and CharacterMover get the same motion and the two resting-brick
  // benchmarks stay comparable.
  template <class Mover>
  void Drive(Mover& m) {
    m.Move(Step());
    // Read after the sideways move. On the ground fall restarts at -2, so the next move asks for
    // -2.1962; in the air it keeps growing from call to call.
    if (m.IsGrounded()) fall = -2;
    fall -= 9.81f * kStep;
    m.Move({0, fall, 0});
  }
};

// Works on PhysicsWorld directly, with no Engine or scene objects. The movers are declared after
// the world, so they are destroyed before it.
void BM_RestingBricksFourCharacters(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  PhysicsWorld world;
  BodyDesc floor;
  floor.shape.size = {200, 1, 200};
  floor.position = {0, -0.5f, 0};
  world.CreateBody(floor);
  for (Vector3 p : FieldPositions(count)) {
    BodyDesc d;
    d.shape.size = kBrickSize;
    d.position = p;
    d.motion = BodyMotion::Kinematic;
    d.isTrigger = true;
    world.CreateBody(d);
  }
  std::vector<std::unique_ptr<CapsuleMover>> movers;
  std::vector<Runner> runners;
  for (int i = 0; i < 4; ++i) {
    // Roughly a quarter turn apart on a circle of radius 4. The same angle seeds the Runner, so
    // each character first heads outwards.
    const float a = 1.57f * static_cast<float>(i);
    movers.push_back(
        std::make_unique<CapsuleMover>(world, Character(), Vector3{std::cos(a) * 4, 0, std::sin(a) * 4}));
    runners.push_back({a});
  }
  // One untimed step first, so the cost of taking in the new bodies stays out of the measurement.
  world.Step(kStep);
  size_t events = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < movers.size(); ++i) runners[i].Drive(*movers[i]);
    world.Step(kStep);
    events += world.Events().size();
  }
  state.counters["bricks"] = count;
  // Read once after the loop: this and the pair count describe the last step, while entries/step
  // is an average over the iterations.
  state.counters["awake"] = world.AwakeBodyCount();
  state.counters["pairs"] = world.PairCount();
  state.counters["entries/step"] = static_cast<double>(events) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RestingBricksFourCharacters)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

/// The same field as scene parts: adds the per-step sync of every collider.
void BM_RestingBrickPartsFourCharacters(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  Engine engine;
  PhysicsWorld& world = PhysicsWorld::Of(engine);
  GameObject* floor = engine.CreateObject("Floor");
  floor->transform->SetPosition({0, -0.5f, 0});
  floor->AddComponent<BoxCollider>()->size = {200, 1, 200};
  for (Vector3 p : FieldPositions(count)) {
    GameObject* b = engine.CreateObject("Brick");
    b->transform->SetPosition(p);
    b->AddComponent<RigidBody>()->isKinematic = true;
    auto* box = b->AddComponent<BoxCollider>();
    box->size = kBrickSize;
    box->isTrigger = true;
  }
  std::vector<CharacterMover*> movers;
  std::vector<Runner> runners;
  for (int i = 0; i < 4; ++i) {
    const float a = 1.57f * static_cast<float>(i);
    GameObject* c = engine.CreateObject("Character");
    c->transform->SetPosition({std::cos(a) * 4, 0, std::sin(a) * 4});
    auto* m = c->AddComponent<CharacterMover>();
    m->center = {0, 1, 0};
    movers.push_back(m);
    runners.push_back({a});
  }
  world.FixedStep(engine, kStep);
  for (auto _ : state) {
    for (size_t i = 0; i < movers.size(); ++i) runners[i].Drive(*movers[i]);
    // Calls the physics step alone instead of a whole engine step, so other per-frame work is not
    // timed.
    world.FixedStep(engine, kStep);
  }
  state.counters["bricks"] = count;
}
BENCHMARK(BM_RestingBrickPartsFourCharacters)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

/// Loose bricks dropped in a heap, timed over their first 100 steps (tumbling, not yet asleep).
void BM_LooseBricksTumbling(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  std::unique_ptr<PhysicsWorld> world;
  int steps = 0;
  // Starts over with a fresh world and resets steps. Placement depends on the index alone, so each
  // heap begins identically and runs can be compared.
  auto build = [&] {
    world = std::make_unique<PhysicsWorld>();
    BodyDesc floor;
    floor.shape.size = {60, 1, 60};
    floor.position = {0, -0.5f, 0};
    world->CreateBody(floor);
    for (int i = 0; i < count; ++i) {
      BodyDesc d;
      d.shape.size = kBrickSize;
      // Six columns 0.7 apart, rising 0.35 per six bricks: brick 199 starts at y = 12.05. The z
      // term cycles through five offsets from -1 to 0.6, which staggers neighbours.
      d.position = {static_cast<float>(i % 6) * 0.7f - 2, 0.5f + 0.35f * static_cast<float>(i / 6),
                    static_cast<float>((i * 7) % 5) * 0.4f - 1};
      d.rotation = Quaternion::Euler(static_cast<float>(i * 37 % 90), static_cast<float>(i * 53 % 180), 0);
      d.motion = BodyMotion::Dynamic;
      world->CreateBody(d);
    }
    steps = 0;
  };
  build();
  int awake = 0;
  for (auto _ : state) {
    // Tested before stepping, so a world gets exactly 100 steps. Pausing keeps both building the
    // new heap and destroying the old one out of the time.
    if (steps == 100) {
      state.PauseTiming();
      build();
      state.ResumeTiming();
    }
    world->Step(kStep);
    ++steps;
    awake = world->AwakeBodyCount();
  }
  state.counters["bricks"] = count;
  // Values from the last step, so they depend on where in the 100-step cycle the run ended.
  state.counters["awake"] = awake;
  state.counters["pairs"] = world->PairCount();
}
BENCHMARK(BM_LooseBricksTumbling)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
