// Bodies of the world layer: state switches, settling, explosions, queries, bad input,
// determinism and the cost of resting bricks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "WorldFixture.h"
#include "platform/core/Log.h"

namespace {

// Full extents, not half: a brick lying flat on a floor with its top at y = 0 has its centre at y
// = 0.15, the height used for resting bricks below.
constexpr Vector3 kBrickSize{0.6f, 0.3f, 0.3f};

// A resting brick is a kinematic trigger and a loose one a dynamic solid. The test follows one
// brick through the switch and checks what is visible at once, what waits for the next step, and
// which kind of contact is reported.
TEST(Bodies, RestingBrickSwitchedLooseFallsOntoACharacterAndIsReported) {
  PhysicsWorld w;
  AddFloor(w);
  CapsuleMover character(w, CharacterSettings(), {0, 0, 0});
  const BodyId brick = AddBox(w, {0, 2.6f, 0}, kBrickSize, BodyMotion::Kinematic, true);
  EventLog log;
  log.Step(w, 10);
  EXPECT_NEAR(w.GetPosition(brick).y, 2.6f, 1e-6f) << "resting bricks hang where they are put";

  // Both switches are needed: the first lets gravity act on the brick, the second makes it hit the
  // character instead of passing through as a trigger.
  w.SetKinematic(brick, false);
  w.SetTrigger(brick, false);
  EXPECT_EQ(w.GetMotion(brick), BodyMotion::Dynamic) << "reads back the new state at once";
  EXPECT_NEAR(w.GetPosition(brick).y, 2.6f, 1e-6f) << "but moves only from the next step";
  log.Step(w, 30);
  EXPECT_LT(w.GetPosition(brick).y, 2.6f);
  // Exactly one solid contact and no trigger contact shows that the brick had fully changed its
  // kind before it reached the character.
  EXPECT_EQ(log.Count(brick, character.GetBodyId(), ContactKind::CollisionEnter), 1);
  EXPECT_EQ(log.Count(brick, character.GetBodyId(), ContactKind::TriggerEnter), 0);
}

TEST(Bodies, LooseBrickComesToRestAndStaysWhenMadeRestingAgain) {
  PhysicsWorld w;
  AddFloor(w);
  BodyDesc d = BoxDesc({0, 1.5f, 0}, kBrickSize, BodyMotion::Dynamic);
  d.rotation = Quaternion::Euler(20, 30, 40);
  const BodyId brick = w.CreateBody(d);
  w.SetVelocity(brick, {2, 0, 1});
  w.SetAngularVelocity(brick, {0, 3, 5});
  int restedAt = -1;
  for (int i = 0; i < 250 && restedAt < 0; ++i) {  // 5 s
    w.Step(kStep);
    // The first half second is skipped so that a slow moment early in the tumble is not taken for
    // rest. The limit is a squared speed: 0.1 means about 0.32 units per second.
    if (i > 25 && w.SqrSpeed(brick) <= 0.1f) restedAt = i;
  }
  ASSERT_GE(restedAt, 0) << "settles within 5 s";
  // The brick may come to lie on any face: flat its centre is at 0.15, on end at 0.3, half of its
  // longest side. A limit of 0.35 accepts both but not a brick still in the air.
  EXPECT_LT(w.GetPosition(brick).y, 0.35f) << "lies on the floor";

  w.SetKinematic(brick, true);
  w.SetTrigger(brick, true);
  // One step lets the switch take effect before the pose is read. From then on it must not change
  // by a single bit, so the comparison is exact.
  w.Step(kStep);
  const Vector3 rest = w.GetPosition(brick);
  for (int i = 0; i < 50; ++i) w.Step(kStep);
  EXPECT_EQ(w.GetPosition(brick), rest);
  EXPECT_EQ(w.SqrSpeed(brick), 0.0f);
  EXPECT_TRUE(w.IsSleeping(brick));
}

// Bodies around one centre get the same explosion, and their speeds after one step are compared
// with the formula. Without gravity a body out of reach must not move at all, which allows exact
// checks for those.
TEST(Bodies, ExplosionPushesAwayWithLinearFalloffAndNothingOutsideItsRadius) {
  PhysicsWorld w;
  w.SetGravity({0, 0, 0});  // isolates the push
  const Vector3 centre{1, 0, 2};
  struct Case {
    Vector3 offset;
    bool resting;  // resting brick made loose just before the push, as a demolished building does
    bool pushed;
  };
  // The offsets cover straight and slanted directions and both sides of the radius of 50. At 49.5
  // a push of 1 percent remains; at exactly 50 the falloff reaches zero, so that body counts as
  // not pushed.
  const Case cases[] = {{{5, 0, 0}, false, true},   {{0, 3, -4}, false, true},    {{-20, 0, 15}, false, true},
                        {{0, 0, 10}, true, true},   {{49.5f, 0, 0}, false, true}, {{60, 0, 0}, false, false},
                        {{0, -50, 0}, false, false}};
  std::vector<BodyId> ids;
  for (const Case& c : cases) {
    const BodyMotion motion = c.resting ? BodyMotion::Kinematic : BodyMotion::Dynamic;
    ids.push_back(AddBox(w, centre + c.offset, {1, 1, 1}, motion, c.resting));
  }
  w.Step(kStep);
  for (size_t i = 0; i < ids.size(); ++i) {
    // The switch and the push fall between the same two steps, so a body that has just become
    // dynamic must take the force without a step in between.
    if (cases[i].resting) {
      w.SetKinematic(ids[i], false);
      w.SetTrigger(ids[i], false);
    }
    w.AddExplosionForce(ids[i], 500, centre, 50);
  }
  w.Step(kStep);
  for (size_t i = 0; i < ids.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(i);
    const Vector3 v = w.GetVelocity(ids[i]);
    if (!c.pushed) {
      EXPECT_EQ(v, Vector3(0, 0, 0));
      EXPECT_EQ(w.GetPosition(ids[i]), centre + c.offset);
      continue;
    }
    // A force over one step: dv = force * (1 - d / r) / mass * dt, along centre -> body.
    const float d = c.offset.Magnitude();
    // The mass is left out, so the formula holds for bodies of mass 1. For the offset {5, 0, 0}: d
    // = 5, the falloff is 0.9, and 500 * 0.9 * 0.02 gives 9 units per second along x. `c.offset /
    // d` is the unit direction away from the centre.
    const Vector3 expected = c.offset / d * (500.0f * (1.0f - d / 50.0f) * kStep);
    EXPECT_NEAR(v.x, expected.x, 1e-3f);
    EXPECT_NEAR(v.y, expected.y, 1e-3f);
    EXPECT_NEAR(v.z, expected.z, 1e-3f);
  }
}

// The same switch and push as above, but on bricks that touch each other and the floor, so
// contacts and friction take part. Because of that the test asks only for a minimum distance and
// not for exact speeds.
TEST(Bodies, ExplosionScattersABuildingOnTheFloor) {
  PhysicsWorld w;
  AddBox(w, {0, -0.5f, 0}, {200, 1, 200}, BodyMotion::Static);
  const Vector3 site{0, 0, 0};
  std::vector<BodyId> blocks;
  for (int layer = 0; layer < 3; ++layer)
    for (int i = 0; i < 4; ++i) {
      // Four bricks 0.6 long stand end to end at x = -0.9, -0.3, 0.3 and 0.9, in three layers 0.3
      // high, which makes a closed wall half a unit beside the explosion's centre.
      const float x = -0.9f + 0.6f * static_cast<float>(i);
      blocks.push_back(AddBox(w, {x, 0.15f + 0.3f * static_cast<float>(layer), 0.5f}, kBrickSize,
                              BodyMotion::Kinematic, true));
    }
  // At 55 units it lies outside the radius of 50. It is dynamic, so that a push wrongly applied to
  // it would show.
  const BodyId faraway = AddBox(w, {55, 0.15f, 0}, kBrickSize, BodyMotion::Dynamic);
  for (int i = 0; i < 150; ++i) w.Step(kStep);  // the far brick settles and sleeps
  const Vector3 farBefore = w.GetPosition(faraway);
  std::vector<float> before;
  for (BodyId b : blocks) {
    const Vector3 p = w.GetPosition(b);
    // Only the distance along the ground is taken, so that a brick merely dropping from an upper
    // layer does not count as thrown outwards.
    before.push_back(std::hypot(p.x - site.x, p.z - site.z));
    w.SetKinematic(b, false);
    w.SetTrigger(b, false);
    w.AddExplosionForce(b, 500, site, 50);
  }
  w.AddExplosionForce(faraway, 500, site, 50);
  for (int i = 0; i < 30; ++i) w.Step(kStep);
  for (size_t i = 0; i < blocks.size(); ++i) {
    const Vector3 p = w.GetPosition(blocks[i]);
    EXPECT_GT(std::hypot(p.x - site.x, p.z - site.z), before[i] + 1.0f) << i;
  }
  // The call for the far brick must have no effect at all: it neither moves nor wakes, so a large
  // blast costs nothing for bodies beyond its reach.
  EXPECT_EQ(w.GetPosition(faraway), farBefore);
  EXPECT_TRUE(w.IsSleeping(faraway));
}

TEST(Bodies, ExplosionUpwardsModifierLiftsBodiesLevelWithTheCentre) {
  PhysicsWorld w;
  w.SetGravity({0, 0, 0});
  const BodyId box = AddBox(w, {4, 0, 0}, {1, 1, 1}, BodyMotion::Dynamic);
  // The box is level with the centre, so the plain push would point along x alone. With gravity
  // off, a speed along y can come only from the last argument, the upwards modifier.
  w.AddExplosionForce(box, 500, {0, 0, 0}, 50, 2);
  w.Step(kStep);
  EXPECT_GT(w.GetVelocity(box).x, 0);
  EXPECT_GT(w.GetVelocity(box).y, 0);
}

// Queries a small sphere at the origin against four bodies on three layers. The floor, one brick
// and the character touch it; the second brick is 5 units away and must not appear even when the
// mask has its layer.
TEST(Bodies, OverlapSphereKeepsToTheLayerMask) {
  PhysicsWorld w;
  constexpr int kGround = 3, kCharacter = 6, kBrick = 7;
  const BodyId floor = AddFloor(w, kGround);
  const BodyId brick = AddBox(w, {0.2f, 0.15f, 0}, kBrickSize, BodyMotion::Kinematic, true, kBrick);
  CapsuleMover character(w, CharacterSettings(), {0, 0, 0.3f}, kCharacter);
  const BodyId far = AddBox(w, {5, 0.15f, 0}, kBrickSize, BodyMotion::Kinematic, true, kBrick);
  w.Step(kStep);
  struct Case {
    uint32_t mask;
    bool triggers;
    std::vector<BodyId> expected;
  };
  // A layer is one bit of the mask: layer 7 is 1u << 7. The flag beside it tells whether triggers
  // count, so the resting brick vanishes from the third case although its layer is asked for. An
  // empty mask finds nothing.
  const Case cases[] = {
      {1u << kGround, true, {floor}},
      {1u << kBrick, true, {brick}},
      {1u << kBrick, false, {}},
      {(1u << kGround) | (1u << kCharacter), true, {floor, character.GetBodyId()}},
      {0xFFFFFFFFu, true, {floor, brick, character.GetBodyId()}},
      {0, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    // Comparing vectors compares the order too, so hits must come back in the order in which the
    // bodies were created: floor, brick, character.
    EXPECT_EQ(w.OverlapSphere({0, 0, 0}, 0.4f, c.mask, c.triggers), c.expected);
  }
  EXPECT_TRUE(w.OverlapSphere({0, 1.0f, 0}, 0.4f, 1u << kGround).empty()) << "0.6 above the floor";
  // The tiny sphere lies wholly inside the brick and touches none of its faces, so bodies must be
  // tested as solids and not as shells. The omitted flag lets triggers count, or this brick would
  // not be found.
  EXPECT_EQ(w.OverlapSphere({5, 0.15f, 0}, 0.01f, 1u << kBrick), std::vector<BodyId>{far}) << "point inside";
}

// A piece blown off the arena stops below the fall limit instead of falling, awake, for ever;
// what falls above the limit, or is pushed again, goes on as before.
TEST(Bodies, BodiesFallingOutOfTheWorldStopBelowTheFallLimit) {
  PhysicsWorld w;
  EXPECT_EQ(w.GetFallLimit(), -1000.0f);
  w.SetFallLimit(-5);
  {
    LogCapture log;
    // NaN must be refused with one error and leave the limit of -5 in place. The block around it
    // confines the log capture to this call.
    w.SetFallLimit(std::nanf(""));
    EXPECT_EQ(log.Count(LogLevel::Error, "Physics: the fall limit must be a finite height"), 1);
  }
  EXPECT_EQ(w.GetFallLimit(), -5.0f);
  const BodyId lost = AddBox(w, {0, 0, 0}, kBrickSize, BodyMotion::Dynamic);
  const BodyId high = AddBox(w, {5, 100, 0}, kBrickSize, BodyMotion::Dynamic);
  for (int i = 0; i < 100; ++i) w.Step(kStep);  // 2 s: 19.6 units of fall
  const float stoppedAt = w.GetPosition(lost).y;
  EXPECT_LT(stoppedAt, -5.0f);
  // The body passes -5 after about 1 s at nearly 10 units per second, or 0.2 per step, so if it
  // stops in that same step it cannot be a whole unit further down.
  EXPECT_GT(stoppedAt, -6.0f) << "stopped in the step that took it past the limit";
  EXPECT_EQ(w.SqrSpeed(lost), 0.0f);
  EXPECT_TRUE(w.IsSleeping(lost));
  // After 2 s of free fall the speed is about 19.6, squared about 385, and the body has dropped
  // from 100 to about 80, far above the limit.
  EXPECT_GT(w.SqrSpeed(high), 300.0f) << "still falling above the limit";

  for (int i = 0; i < 50; ++i) w.Step(kStep);
  EXPECT_EQ(w.GetPosition(lost).y, stoppedAt) << "stays stopped";
  w.SetVelocity(lost, {0, 10, 0});
  w.Step(kStep);
  // At 10 units per second one step lifts the body by about 0.2. A stopped body is therefore put
  // to sleep and not taken out of the simulation.
  EXPECT_GT(w.GetPosition(lost).y, stoppedAt) << "a push moves it again";
}

// Tries bad shapes and a bad position on CreateBody, then bad arguments on a body that exists.
// Each must be refused with a single error and leave the world able to simulate.
TEST(Bodies, DegenerateInputIsRejectedWithAnErrorAndTheWorldGoesOn) {
  struct Case {
    const char* name;
    ShapeDesc shape;
    Vector3 position;
  };
  const float nan = std::nanf("");
  // Sets the size alone and so relies on the box being the default type of a ShapeDesc.
  auto box = [](Vector3 size) {
    ShapeDesc s;
    s.size = size;
    return s;
  };
  auto round = [](ShapeType t, float radius, float height) {
    ShapeDesc s;
    s.type = t;
    s.radius = radius;
    s.height = height;
    return s;
  };
  auto mesh = [](std::vector<Vector3> v, std::vector<int> i) {
    ShapeDesc s;
    s.type = ShapeType::TriangleMesh;
    s.vertices = std::move(v);
    s.indices = std::move(i);
    return s;
  };
  // The mesh cases fail for different reasons: nothing to build from, an index of 3 where three
  // vertices allow 0 to 2, three points on one line that enclose no area, and a coordinate that is
  // no number. The last case has a good shape, so only its position can be the cause.
  const Case cases[] = {
      {"zero-size box", box({1, 0, 1}), {}},
      {"negative box", box({1, -1, 1}), {}},
      {"NaN box", box({nan, 1, 1}), {}},
      {"zero sphere", round(ShapeType::Sphere, 0, 0), {}},
      {"NaN sphere", round(ShapeType::Sphere, nan, 0), {}},
      {"negative capsule", round(ShapeType::Capsule, -0.5f, 2), {}},
      {"infinite capsule height", round(ShapeType::Capsule, 0.5f, INFINITY), {}},
      {"empty mesh", mesh({}, {}), {}},
      {"index out of range", mesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 3}), {}},
      {"only zero-area triangles", mesh({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {0, 1, 2}), {}},
      {"NaN vertex", mesh({{0, 0, 0}, {1, nan, 0}, {0, 0, 1}}, {0, 1, 2}), {}},
      {"NaN position", box({1, 1, 1}), {nan, 0, 0}},
  };
  PhysicsWorld w;
  AddFloor(w);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    BodyDesc d;
    d.shape = c.shape;
    d.position = c.position;
    d.motion = BodyMotion::Dynamic;
    EXPECT_EQ(w.CreateBody(d), kNoBody);
    // Exactly one line is asked for, so a refusal may be neither silent nor reported twice. It is
    // an ASSERT because the next line reads the first entry.
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, LogLevel::Error);
  }
  LogCapture log;
  const BodyId ok = AddBox(w, {0, 1, 0}, {1, 1, 1}, BodyMotion::Dynamic);
  EXPECT_FALSE(w.SetShape(ok, box({0, 0, 0})));
  w.SetPose(ok, {nan, 0, 0}, {});
  w.AddForce(ok, {INFINITY, 0, 0});
  w.SetVelocity(ok, {0, nan, 0});
  w.AddExplosionForce(ok, nan, {}, 5);
  w.Step(nan);
  // Six bad calls, from SetShape to Step, give six errors. The capture began before the valid box
  // was created, so the count also shows that creating it logged nothing.
  EXPECT_EQ(log.Lines().size(), 6u);
  for (int i = 0; i < 60; ++i) w.Step(kStep);
  // The box is 1 high and rests with its centre at 0.5, so the refused zero size did not replace
  // its shape and none of the refused values reached its motion.
  EXPECT_NEAR(w.GetPosition(ok).y, 0.5f, 0.05f) << "fell and rests with its old shape";
  EXPECT_TRUE(w.GetPosition(ok).IsFinite());
}

// A mesh body asked to be dynamic is still created, but as a kinematic one, and a later attempt to
// make it dynamic leaves it so. Each of the two attempts logs one line, hence the count of 2.
TEST(Bodies, TriangleMeshCannotBeDynamic) {
  PhysicsWorld w;
  LogCapture log;
  BodyDesc d;
  d.shape.type = ShapeType::TriangleMesh;
  d.shape.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
  d.shape.indices = {0, 1, 2};
  d.motion = BodyMotion::Dynamic;
  const BodyId id = w.CreateBody(d);
  ASSERT_NE(id, kNoBody);
  EXPECT_EQ(w.GetMotion(id), BodyMotion::Kinematic);
  w.SetKinematic(id, false);
  EXPECT_EQ(w.GetMotion(id), BodyMotion::Kinematic);
  EXPECT_EQ(log.Lines().size(), 2u);
}

/// Poses of every body after every step of a busy scene in `w`, as raw floats; the bodies of the
/// contacts are counted from the scene's first.
std::vector<float> RunBusyScene(PhysicsWorld& w) {
  // Created first, so its id is the base from which the ids in the contacts are counted.
  const BodyId floor = AddFloor(w);
  // The fixed seed gives each call the same sequence of numbers. The order of the draws is part of
  // the scene: adding one in between shifts the places of the bodies after it.
  std::mt19937 rng(1234);
  std::uniform_real_distribution<float> u(-3, 3);
  std::vector<BodyId> ids;
  for (int i = 0; i < 40; ++i) {
    BodyDesc d = BoxDesc({u(rng), 1 + 0.4f * static_cast<float>(i), u(rng)}, kBrickSize, BodyMotion::Dynamic);
    d.rotation = Quaternion::Euler(u(rng) * 30, u(rng) * 30, u(rng) * 30);
    ids.push_back(w.CreateBody(d));
  }
  for (int i = 0; i < 30; ++i)
    ids.push_back(AddBox(w, {u(rng), 0.15f, u(rng)}, kBrickSize, BodyMotion::Kinematic, true));
  CapsuleMover mover(w, CharacterSettings(), {-6, 0, 0});
  ids.push_back(mover.GetBodyId());
  std::vector<float> out;
  float fall = 0;
  for (int step = 0; step < 200; ++step) {
    mover.Move({0.06f, 0, 0.01f});
    // Standing on something sets the fall back to -2, so it grows only while the mover is in the
    // air.
    if (mover.IsGrounded()) fall = -2;
    fall -= 9.81f * kStep;
    mover.Move({0, fall, 0});
    // Halfway through, the explosion stirs up a scene that has begun to settle, so waking and a
    // burst of new contacts are recorded as well.
    if (step == 100)
      for (BodyId id : ids) w.AddExplosionForce(id, 500, {0, 0, 0}, 50);
    w.Step(kStep);
    for (BodyId id : ids) {
      const Vector3 p = w.GetPosition(id);
      const Quaternion q = w.GetRotation(id);
      // Seven floats for each of the 71 bodies, 40 loose bricks, 30 resting ones and the mover, so
      // 497 per step before the contacts are added.
      out.insert(out.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
    }
    for (const ContactEvent& e : w.Events())
      out.insert(out.end(),
                 {static_cast<float>(e.a - floor), static_cast<float>(e.b - floor), e.point.x, e.point.y});
  }
  for (BodyId id : ids) w.DestroyBody(id);
  w.DestroyBody(floor);
  return out;
}

TEST(Bodies, SameInputsGiveIdenticalPosesAfterEveryStep) {
  PhysicsWorld a, b;
  const std::vector<float> first = RunBusyScene(a);
  const std::vector<float> second = RunBusyScene(b);
  // The sizes must match first, because the comparison below reads as many floats from the second
  // vector as the first one has.
  ASSERT_EQ(first.size(), second.size());
  // Compares bits and not values, so there is no tolerance: a difference in the last digit of one
  // pose in one step fails the test.
  EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);
}

// A world must not carry traces of destroyed bodies into the next scene. The same busy scene is
// played in a new world and in one that has been filled and emptied twice, and the records must
// agree bit for bit.
TEST(Bodies, ASceneInAWorldEmptiedOfTheLastPlaysAsInANewWorld) {
  PhysicsWorld fresh;
  const std::vector<float> expected = RunBusyScene(fresh);
  // The scene before (the levels of a run): other bodies, pushed about and sent through the
  // broadphase for a while, all gone before the next scene starts.
  PhysicsWorld used;
  for (int run = 0; run < 2; ++run) {
    std::vector<BodyId> before{AddFloor(used)};
    // The second run has 35 bodies instead of 25, so the two scenes leave different amounts of
    // storage and ids behind.
    for (int i = 0; i < 25 + 10 * run; ++i)
      before.push_back(AddBox(used, {0.2f * static_cast<float>(i % 5), 1 + 0.5f * static_cast<float>(i), 0},
                              kBrickSize, BodyMotion::Dynamic));
    const BodyId sweeper = AddBox(used, {-5, 0.5f, 0}, {1, 1, 1}, BodyMotion::Kinematic);
    for (int step = 0; step < 150; ++step) {
      // Moves from x = -5 to about 5.4 over the 150 steps and so ploughs through the pile around x
      // = 0 to 0.8, which keeps pairs forming and breaking.
      used.SetPose(sweeper, {-5 + 0.07f * static_cast<float>(step), 0.5f, 0}, Quaternion::Identity());
      used.Step(kStep);
    }
    for (BodyId id : before) used.DestroyBody(id);
    used.DestroyBody(sweeper);
  }
  const std::vector<float> after = RunBusyScene(used);
  ASSERT_EQ(expected.size(), after.size());
  EXPECT_EQ(std::memcmp(expected.data(), after.data(), expected.size() * sizeof(float)), 0);
}

// Guards the cost of a large building: 900 resting bricks must stay asleep and form no pairs while
// a character walks through them, yet its touches must still be reported.
TEST(Bodies, RestingBricksStayAsleepAndFormNoPairs) {
  PhysicsWorld w;
  AddFloor(w);
  std::vector<BodyId> bricks;
  for (int x = 0; x < 30; ++x)
    for (int z = 0; z < 30; ++z)
      bricks.push_back(AddBox(w, {-15 + static_cast<float>(x), 0.15f, -15 + static_cast<float>(z)},
                              kBrickSize, BodyMotion::Kinematic, true));
  CapsuleMover character(w, CharacterSettings(), {-15.5f, 0, 0.2f});
  EventLog log;
  log.Step(w, 2);
  for (int i = 0; i < 100; ++i) {
    // The character moves 0.1 per step along the row at z = 0, then is pressed down to stay on the
    // floor. After 100 steps it has gone from x = -15.5 to -5.5.
    character.Move({0.1f, 0, 0});
    character.Move({0, -2, 0});
    log.Step(w);
    EXPECT_LE(w.AwakeBodyCount(), 1) << "only the character";
    EXPECT_EQ(w.PairCount(), 0) << "the character pairs only with loose bodies";
  }
  // It walked through a row of bricks and touched each exactly once.
  int touched = 0;
  for (BodyId b : bricks) {
    const int n = log.Count(b, character.GetBodyId(), ContactKind::TriggerEnter);
    EXPECT_LE(n, 1);
    touched += n;
  }
  // The row has a brick at each whole x, and those from -15 to -6 lie on the way, which makes ten.
  // The next one may be touched as well, so this is a lower bound.
  EXPECT_GE(touched, 10);

  // A carried brick follows the character: awake while it moves, asleep again once it stops.
  w.SetPose(bricks[0], character.GetPosition() + Vector3{0, 2, 0}, {});
  w.Step(kStep);
  // The character does not move in this step, so the one body awake is the brick that was just put
  // in a new place.
  EXPECT_EQ(w.AwakeBodyCount(), 1);
  w.Step(kStep);
  EXPECT_EQ(w.AwakeBodyCount(), 0);
}

TEST(Bodies, PushedKinematicBodyIsFoundWhereItIsAfterEveryPush) {
  // A long bar, pushed to where it already is, turned in place, and moved away and back: queries
  // find it at its ends as they are after each push, and each push keeps it awake for a step.
  PhysicsWorld w;
  const BodyId bar = AddBox(w, {0, 1, 0}, {4, 0.2f, 0.2f}, BodyMotion::Kinematic);
  w.Step(kStep);
  const Quaternion along = Quaternion::Identity();
  const Quaternion across = Quaternion::Euler(0, 90, 0);
  struct Push {
    Vector3 at;
    Quaternion turn;
  };
  // Most poses come twice in a row: the second push changes nothing about the place and must still
  // count as a push, keeping the bar awake and leaving it findable.
  const Push pushes[] = {{{0, 1, 0}, along}, {{0, 1, 0}, along}, {{0, 1, 0}, across}, {{0, 1, 0}, across},
                         {{0, 1, 0}, along}, {{6, 1, 0}, along}, {{6, 1, 0}, along},  {{0, 1, 0}, along}};
  for (size_t i = 0; i < std::size(pushes); ++i) {
    const Push& p = pushes[i];
    w.SetPose(bar, p.at, p.turn);
    w.Step(kStep);
    SCOPED_TRACE(testing::Message() << "push " << i);
    EXPECT_FALSE(w.IsSleeping(bar));
    // The bar reaches 2 units to either side, so a point at 1.9 lies just within its end. Turning
    // the offset with the pose makes the probe follow the bar.
    const Vector3 end = p.turn * Vector3{1.9f, 0, 0};
    const Vector3 across90 = p.turn * Vector3{0, 0, 1.9f};
    EXPECT_TRUE(w.CheckSphere(p.at + end, 0.05f));
    EXPECT_TRUE(w.CheckSphere(p.at - end, 0.05f));
    // Across its length the bar is only 0.1 from centre to face, so a hit at 1.9 would mean that
    // the query still uses the pose from before the turn.
    EXPECT_FALSE(w.CheckSphere(p.at + across90, 0.05f));
    // Looks at the other of the two places the bar visits. At x = 6 it spans 4 to 8 and at x = 0
    // it spans -2 to 2, so the two never overlap and a hit here would be a stale entry left
    // behind.
    const Vector3 elsewhere = p.at.x == 0 ? Vector3{6, 1, 0} : Vector3{0, 1, 0};
    EXPECT_FALSE(w.CheckSphere(elsewhere, 0.05f));
  }
  w.Step(kStep);
  EXPECT_TRUE(w.IsSleeping(bar));  // not pushed: at rest again
}

}  // namespace
