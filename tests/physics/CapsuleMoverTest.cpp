// The character mover against the arena shapes the game meets: floors, walls, steps, ledges,
// slopes and other characters, moved the way the player's movement moves it.
#include <gtest/gtest.h>

#include <cmath>

#include "WorldFixture.h"
#include "platform/core/Log.h"

namespace {

// A layer index, not a mask: Step shifts it into a bit (1u << kGround), so the feet probe sees
// only bodies on this layer.
constexpr int kGround = 3;
constexpr int kCharacter = 6;

/// Drives a mover like the player's movement: a horizontal move, a ground probe at the feet,
/// then the fall velocity itself used as the displacement of the step.
struct Walker {
  PhysicsWorld& world;
  CapsuleMover mover;
  float fallVelocity = 0;  // [units/step]
  bool probeHit = false;

  // The world is held by reference, so each test declares it before its walkers and it outlives
  // them.
  Walker(PhysicsWorld& w, Vector3 at, MoverSettings s = CharacterSettings())
      : world(w), mover(w, s, at, kCharacter) {}

  // The order matters: the probe runs after the horizontal move, so it tests the ground under the
  // new place, and before the fall, so its answer decides this step's velocity. The probe sphere
  // reaches 0.4 around the feet and can therefore hit slightly before landing.
  void Step(Vector3 horizontal = {}) {
    mover.Move(horizontal);
    probeHit = !world.OverlapSphere(mover.GetPosition(), 0.4f, 1u << kGround).empty();
    // Only a downward velocity is reset. Gravity is still added afterwards, so a grounded step
    // ends at -2 - 9.81 * kStep and keeps pressing the mover onto the floor.
    if (probeHit && fallVelocity < 0) fallVelocity = -2;
    fallVelocity += -9.81f * kStep;
    mover.Move({0, fallVelocity, 0});
    world.Step(kStep);
  }
  void Steps(int n, Vector3 horizontal = {}) {
    for (int i = 0; i < n; ++i) Step(horizontal);
  }
  Vector3 Position() const { return mover.GetPosition(); }
};

// Takes full sizes, not half extents: a height of 1 centred at y = -0.5 puts the top at y = 0.
BodyId AddGroundBox(PhysicsWorld& w, Vector3 centre, Vector3 size, Quaternion rotation = {}) {
  BodyDesc d = BoxDesc(centre, size, BodyMotion::Static, false, kGround);
  d.rotation = rotation;
  return w.CreateBody(d);
}

TEST(CapsuleMover, StandsStillOnTheFloorUnderTheGamesGravity) {
  PhysicsWorld w;
  AddGroundBox(w, {0, -0.5f, 0}, {40, 1, 40});
  Walker walker(w, {0, 0, 0});
  for (int i = 0; i < 300; ++i) {
    walker.Step();
    ASSERT_NEAR(walker.Position().y, 0.0f, 0.01f) << "step " << i;
    ASSERT_TRUE(walker.mover.IsGrounded());
  }
  // Gravity has been added just once since the last reset; without the reset in Step it would have
  // piled up over 300 steps.
  EXPECT_NEAR(walker.fallVelocity, -2.0f - 9.81f * kStep, 1e-5f);
}

TEST(CapsuleMover, NeverTunnelsThroughAFloorHoweverLongTheDrop) {
  struct Case {
    const char* name;
    bool mesh;
    float thickness;
    float drop;  // one displacement [units]
  };
  const Case cases[] = {{"thin box, -2", false, 0.02f, -2},
                        {"thin box, -50", false, 0.02f, -50},
                        {"triangle mesh, -2", true, 0, -2},
                        {"triangle mesh, -500", true, 0, -500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PhysicsWorld w;
    if (c.mesh) {
      BodyDesc d;
      d.shape.type = ShapeType::TriangleMesh;
      d.shape.vertices = {{-20, 0, -20}, {20, 0, -20}, {20, 0, 20}, {-20, 0, 20}};
      // Both triangles are wound so that their counter-clockwise normals point up, towards the
      // falling mover.
      d.shape.indices = {0, 2, 1, 0, 3, 2};
      d.layer = kGround;
      ASSERT_NE(w.CreateBody(d), kNoBody);
    } else {
      AddGroundBox(w, {0, -c.thickness / 2, 0}, {40, c.thickness, 40});
    }
    CapsuleMover m(w, CharacterSettings(), {0, 3, 0}, kCharacter);
    // The mover is driven directly, without Walker's probe or velocity. From y = 3 a drop of -2
    // would cross the floor on the second move, the longer ones on the first; the remaining moves
    // push against it.
    for (int i = 0; i < 20; ++i) {
      m.Move({0, c.drop, 0});
      w.Step(kStep);
    }
    EXPECT_NEAR(m.GetPosition().y, 0.0f, 0.01f);
    EXPECT_TRUE(m.IsGrounded());
  }
}

TEST(CapsuleMover, SlidesAlongAWallAndStopsAtOneHitHeadOn) {
  struct Case {
    const char* name;
    Vector3 step;  // per physics step [units]
    // Also picks the case: 0 marks the head-on walk, which must not drift sideways at all. The
    // diagonal walk asks for 50 * 0.1 = 5 along the wall and may lose up to 0.5.
    float minZ;    // distance along the wall afterwards
  };
  const Case cases[] = {{"diagonal: slides", {0.1f, 0, 0.1f}, 4.5f}, {"head-on: stops", {0.1f, 0, 0}, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PhysicsWorld w;
    AddGroundBox(w, {0, -0.5f, 0}, {40, 1, 40});
    AddBox(w, {2, 1.5f, 0}, {1, 3, 40}, BodyMotion::Static);  // face at x = 1.5
    Walker walker(w, {0, 0, 0});
    walker.Steps(50, c.step);
    const Vector3 p = walker.Position();
    EXPECT_NEAR(p.x, 1.0f, 0.03f) << "stops with its radius against the face, never inside";
    // Tighter than the check above: stopping a little short is fine, but going past x = 1.0 would
    // put the capsule in the wall.
    EXPECT_LE(p.x, 1.0f + 1e-3f);
    EXPECT_GE(p.z, c.minZ);
    if (c.minZ == 0) {
      EXPECT_NEAR(p.z, 0.0f, 1e-3f);
    }
    EXPECT_NEAR(p.y, 0.0f, 0.01f);
  }
}

TEST(CapsuleMover, ClimbsStepsUpToTheStepOffsetOnly) {
  struct Case {
    float stepHeight;
    bool climbs;
  };
  for (const Case c : {Case{0.1f, true}, Case{0.25f, true}, Case{0.4f, false}, Case{1.0f, false}}) {
    SCOPED_TRACE(c.stepHeight);
    PhysicsWorld w;
    AddGroundBox(w, {0, -0.5f, 0}, {40, 1, 40});
    AddGroundBox(w, {5, c.stepHeight / 2, 0}, {4, c.stepHeight, 10});  // near face at x = 3
    Walker walker(w, {0, 0, 0});
    // 40 * 0.1 = 4 units of walking: a climber ends near x = 4, still on the block, which spans x
    // = 3 to 7.
    walker.Steps(40, {0.1f, 0, 0});
    const Vector3 p = walker.Position();
    if (c.climbs) {
      EXPECT_GT(p.x, 3.5f);
      EXPECT_NEAR(p.y, c.stepHeight, 0.02f);
    } else {
      EXPECT_LT(p.x, 3.0f);
      EXPECT_NEAR(p.y, 0.0f, 0.02f);
    }
  }
}

TEST(CapsuleMover, WalksOffALedgeFallsFasterEachStepAndLands) {
  PhysicsWorld w;
  AddGroundBox(w, {0, -0.5f, 0}, {40, 1, 40});
  AddGroundBox(w, {-5, 9.5f, 0}, {10, 1, 10});  // platform top y = 10, edge at x = 0
  Walker walker(w, {-1, 10, 0});
  walker.Steps(5);
  ASSERT_NEAR(walker.Position().y, 10.0f, 0.01f);
  // Walk off: once clear of the edge the fall grows step by step (the fall velocity itself is
  // the displacement of a step).
  float lastY = walker.Position().y;
  float lastDrop = 0;
  int fallingSteps = 0;
  for (int i = 0; i < 60 && walker.Position().y > 0.01f; ++i) {
    walker.Step({0.1f, 0, 0});
    const float drop = lastY - walker.Position().y;
    const bool clear = walker.Position().x > 0.5f;  // radius past the edge
    // Skips the first clear step, which has no full drop to compare with, and the landing step,
    // whose drop the floor cuts short.
    if (clear && lastDrop > 0 && walker.Position().y > 0.05f) {
      EXPECT_GT(drop, lastDrop);
      ++fallingSteps;
    }
    lastDrop = clear ? drop : 0;
    lastY = walker.Position().y;
  }
  // Each falling step covers more than 2 units, so a 10-unit fall leaves room for only a few
  // comparisons.
  EXPECT_GE(fallingSteps, 2);
  walker.Steps(5, {0.1f, 0, 0});
  EXPECT_NEAR(walker.Position().y, 0.0f, 0.01f);
  EXPECT_TRUE(walker.mover.IsGrounded());
  EXPECT_TRUE(walker.probeHit);
  EXPECT_NEAR(walker.fallVelocity, -2.0f - 9.81f * kStep, 1e-5f) << "reset on landing";
}

TEST(CapsuleMover, WalksUpGentleSlopesButNotSteepOnes) {
  struct Case {
    float degrees;
    bool climbs;
  };
  for (const Case c : {Case{20, true}, Case{35, true}, Case{60, false}}) {
    SCOPED_TRACE(c.degrees);
    PhysicsWorld w;
    AddGroundBox(w, {0, -0.5f, 0}, {60, 1, 60});
    // A long plank tilted about z, rising towards +x from x = 2.
    const float rad = c.degrees * 3.14159265f / 180.0f;
    const float length = 20;
    // Puts the lower end of the plank's top face at x = 2, y = 0, flush with the floor: half the
    // length up the slope, then half the thickness back along the normal. At 20 degrees the centre
    // is about (11.57, 2.95).
    const Vector3 centre{2 + std::cos(rad) * length / 2 + std::sin(rad) * 0.5f,
                         std::sin(rad) * length / 2 - std::cos(rad) * 0.5f, 0};
    AddGroundBox(w, centre, {length, 1, 10}, Quaternion::Euler(0, 0, c.degrees));
    Walker walker(w, {0, 0, 0});
    walker.Steps(80, {0.1f, 0, 0});
    const Vector3 p = walker.Position();
    if (c.climbs) {
      EXPECT_GT(p.y, 1.5f);
    } else {
      EXPECT_LT(p.y, 0.5f);
      EXPECT_LT(p.x, 3.0f);
    }
  }
}

TEST(CapsuleMover, SlidesAroundAnotherCharacterWithoutOverlapping) {
  PhysicsWorld w;
  AddGroundBox(w, {0, -0.5f, 0}, {40, 1, 40});
  Walker standing(w, {0, 0, 0});
  // The 0.3 offset in z makes the contact oblique, which gives the runner a side to slide to.
  Walker runner(w, {-3, 0, 0.3f});
  float closest = 10;
  // Both walkers step the shared world, so it advances twice per round.
  for (int i = 0; i < 60; ++i) {
    standing.Step();
    runner.Step({0.1f, 0, 0});
    const Vector3 d = runner.Position() - standing.Position();
    closest = std::min(closest, std::sqrt(d.x * d.x + d.z * d.z));
  }
  EXPECT_GE(closest, 1.0f - 0.02f) << "capsules of radius 0.5 never overlap";
  EXPECT_GT(runner.Position().x, 1.0f) << "got past";
  EXPECT_NEAR(standing.Position().x, 0.0f, 1e-4f) << "movers do not push each other";
}

TEST(CapsuleMover, PushesItselfOutOfABodyThatMovedIntoIt) {
  PhysicsWorld w;
  AddGroundBox(w, {0, -0.5f, 0}, {40, 1, 40});
  Walker walker(w, {0, 0, 0});
  walker.Steps(3);
  const BodyId door = AddBox(w, {0.6f, 1, 0}, {0.5f, 2, 4}, BodyMotion::Kinematic);  // overlaps by 0.15
  ASSERT_NE(door, kNoBody);
  walker.Steps(2);
  // The door's near face is at 0.6 - 0.25 = 0.35; less the radius of 0.5 that gives -0.15.
  EXPECT_NEAR(walker.Position().x, -0.15f, 0.02f);
  EXPECT_NEAR(walker.Position().y, 0.0f, 0.01f);
}

TEST(CapsuleMover, RejectsBadInputWithoutMoving) {
  PhysicsWorld w;
  AddGroundBox(w, {0, -0.5f, 0}, {40, 1, 40});
  LogCapture log;
  CapsuleMover m(w, CharacterSettings(), {0, 0, 0});
  m.Move({std::nanf(""), 0, 0});
  m.SetPosition({0, INFINITY, 0});
  EXPECT_EQ(m.GetPosition(), Vector3(0, 0, 0));
  EXPECT_TRUE(log.Contains("not finite"));
  MoverSettings bad = CharacterSettings();
  bad.radius = -1;
  bad.skinWidth = 5;
  CapsuleMover fixed(w, bad, {3, 0, 0});
  // The negative radius was replaced by 0.5, and the skin of 5 was brought down to at most half of
  // that.
  EXPECT_EQ(fixed.GetSettings().radius, 0.5f);
  EXPECT_LE(fixed.GetSettings().skinWidth, 0.25f);
  w.Step(kStep);
}

}  // namespace
