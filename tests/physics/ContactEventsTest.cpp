// Entry events of every kind of pair the game relies on: once per entry, never repeated while
// the pair keeps touching, again after leaving and coming back.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "WorldFixture.h"

namespace {

struct PairScene {
  // Declared before the movers, which were built on it: members are destroyed in reverse order, so
  // the movers go while the world still exists.
  PhysicsWorld world;
  // Held by pointer so that a mover keeps its address when the vector grows. The actions below
  // capture references to movers, and one case makes two of them.
  std::vector<std::unique_ptr<CapsuleMover>> movers;
  BodyId a = kNoBody;
  BodyId b = kNoBody;
  // The three actions do nothing by default, so the test can call each without asking. whileIn
  // runs before every step of a contact and is for movers that have to keep pushing.
  std::function<void()> enter = [] {};
  std::function<void()> whileIn = [] {};
  std::function<void()> leave = [] {};

  CapsuleMover& Mover(Vector3 position) {
    movers.push_back(std::make_unique<CapsuleMover>(world, CharacterSettings(), position));
    return *movers.back();
  }
};

// The build function fills an empty scene: both body ids and whichever actions the case needs. The
// kind is the one expected for the pair, and the test requires that the other kind does not
// appear.
struct PairCase {
  const char* name;
  ContactKind kind;
  std::function<void(PairScene&)> build;
};

// Failure messages name the case rather than print its bytes.
void PrintTo(const PairCase& c, std::ostream* os) {
  *os << c.name;
}

/// B is a kinematic body teleported in and out of A.
void KinematicVisitor(PairScene& s, Vector3 inside) {
  // The id is copied here, so the caller must have set s.b already. The world is captured by
  // reference, so the scene must stay where it is once it is built.
  const BodyId b = s.b;
  PhysicsWorld& w = s.world;
  s.enter = [&w, b, inside] { w.SetPose(b, inside, {}); };
  s.leave = [&w, b] { w.SetPose(b, {20, 0, 0}, {}); };
}

// In each case the visitor begins far from the other body, because the test first checks that the
// pair is silent while apart.
const PairCase kPairCases[] = {
    {"KinematicTriggerBrick_KinematicCapsule", ContactKind::TriggerEnter,
     [](PairScene& s) {
       s.a = AddBox(s.world, {0, 0.5f, 0}, {1, 1, 1}, BodyMotion::Kinematic, true);
       s.b = AddCapsule(s.world, {20, 0, 0}, BodyMotion::Kinematic);
       KinematicVisitor(s, {0.3f, 1, 0});
     }},
    {"StaticTriggerVolume_KinematicCapsule", ContactKind::TriggerEnter,
     [](PairScene& s) {
       // The volume covers x from -2 to 2 and y from 0 to 2, so the visitor's place at x = 1 is
       // well inside.
       s.a = AddBox(s.world, {0, 1, 0}, {4, 2, 4}, BodyMotion::Static, true);
       s.b = AddCapsule(s.world, {20, 0, 0}, BodyMotion::Kinematic);
       KinematicVisitor(s, {1, 1, 0});
     }},
    {"KinematicSolid_KinematicSolid", ContactKind::CollisionEnter,
     [](PairScene& s) {
       s.a = AddCapsule(s.world, {0, 1, 0}, BodyMotion::Kinematic);
       s.b = AddCapsule(s.world, {20, 0, 0}, BodyMotion::Kinematic);
       KinematicVisitor(s, {0.95f, 1, 0});
     }},
    {"StaticObstacle_KinematicSolid", ContactKind::CollisionEnter,
     [](PairScene& s) {
       s.a = AddBox(s.world, {0, 1, 0}, {1, 2, 1}, BodyMotion::Static);
       s.b = AddCapsule(s.world, {20, 0, 0}, BodyMotion::Kinematic);
       // The box face is at x = 0.5, so the capsule's axis stays 0.45 outside it and the contact
       // is made by its side.
       KinematicVisitor(s, {0.95f, 1, 0});
     }},
    {"KinematicTriggerBrick_DynamicBody", ContactKind::TriggerEnter,
     [](PairScene& s) {
       s.a = AddBox(s.world, {0, 0.5f, 0}, {1, 1, 1}, BodyMotion::Kinematic, true);
       s.b = AddBox(s.world, {20, 0, 0}, {0.4f, 0.4f, 0.4f}, BodyMotion::Dynamic);
       // A trigger does not hold a body up. Without gravity the box stays where it is put, both
       // while it waits far away and during the 60 steps inside.
       s.world.SetUseGravity(s.b, false);
       PhysicsWorld& w = s.world;
       const BodyId b = s.b;
       s.enter = [&w, b] { w.SetPose(b, {0.2f, 0.5f, 0}, {}); };
       s.leave = [&w, b] { w.SetPose(b, {20, 0, 0}, {}); };
     }},
    {"StaticFloor_FallingBox", ContactKind::CollisionEnter,
     [](PairScene& s) {
       s.a = AddFloor(s.world);
       s.b = AddBox(s.world, {0, 10, 0}, {1, 1, 1}, BodyMotion::Dynamic);
       // Keeps the box waiting in the air until enter lets it go.
       s.world.SetUseGravity(s.b, false);
       PhysicsWorld& w = s.world;
       const BodyId b = s.b;
       s.enter = [&w, b] {
         // The underside is 0.2 above the floor here, so the contact comes from a real fall within
         // the steps that follow and not from the placement.
         w.SetPose(b, {0, 0.7f, 0}, {});
         w.SetUseGravity(b, true);
       };
       s.leave = [&w, b] {
         // Gravity goes off and both velocities are cleared, since the box would otherwise carry
         // leftover motion from the landing into its wait and start the second entry differently.
         w.SetUseGravity(b, false);
         w.SetPose(b, {0, 10, 0}, {});
         w.SetVelocity(b, {});
         w.SetAngularVelocity(b, {});
       };
     }},
    {"Mover_KinematicTriggerBrick", ContactKind::TriggerEnter,
     [](PairScene& s) {
       s.a = AddBox(s.world, {0, 0.25f, 0}, {0.5f, 0.5f, 0.5f}, BodyMotion::Kinematic, true);
       CapsuleMover& m = s.Mover({20, 0, 0});
       // Events name a mover by the id of its body, so that is what the test has to look for.
       s.b = m.GetBodyId();
       s.enter = [&m] { m.SetPosition({0.3f, 0, 0}); };
       s.leave = [&m] { m.SetPosition({20, 0, 0}); };
     }},
    {"Mover_StaticTriggerVolume", ContactKind::TriggerEnter,
     [](PairScene& s) {
       s.a = AddBox(s.world, {0, 1, 0}, {4, 2, 4}, BodyMotion::Static, true);
       CapsuleMover& m = s.Mover({20, 0, 0});
       s.b = m.GetBodyId();
       s.enter = [&m] { m.SetPosition({1, 0, 0}); };
       s.leave = [&m] { m.SetPosition({20, 0, 0}); };
     }},
    {"Mover_Mover", ContactKind::CollisionEnter,
     [](PairScene& s) {
       CapsuleMover& standing = s.Mover({0, 0, 0});
       CapsuleMover& visitor = s.Mover({20, 0, 0});
       s.a = standing.GetBodyId();
       s.b = visitor.GetBodyId();
       // Placed 3 units away and moved 0.2 per step, the visitor would cover the gap in 15 steps
       // at most. At least 45 of the 60 steps are then spent pushing, and these must add no entry.
       s.enter = [&visitor] { visitor.SetPosition({3, 0, 0}); };
       s.whileIn = [&visitor] { visitor.Move({-0.2f, 0, 0}); };  // keeps running into the other
       s.leave = [&visitor] { visitor.SetPosition({20, 0, 0}); };
     }},
    {"Mover_StaticObstacle", ContactKind::CollisionEnter,
     [](PairScene& s) {
       s.a = AddBox(s.world, {0, 1, 0}, {1, 2, 1}, BodyMotion::Static);
       CapsuleMover& m = s.Mover({20, 0, 0});
       s.b = m.GetBodyId();
       // From x = 2 to the face at 0.5 it is 1.5 units, at most 15 steps of 0.1; after that the
       // mover keeps pressing on the box.
       s.enter = [&m] { m.SetPosition({2, 0, 0}); };
       s.whileIn = [&m] { m.Move({-0.1f, 0, 0}); };
       s.leave = [&m] { m.SetPosition({20, 0, 0}); };
     }},
    {"Mover_KinematicObstacleStandingStill", ContactKind::CollisionEnter,
     [](PairScene& s) {
       s.a = AddBox(s.world, {0, 1, 0}, {1, 2, 1}, BodyMotion::Kinematic);
       CapsuleMover& m = s.Mover({20, 0, 0});
       s.b = m.GetBodyId();
       // There is no whileIn in this case: the entry must come although neither body moves during
       // the steps.
       s.enter = [&m] { m.SetPosition({1.0f, 0, 0}); };  // touching, no move needed
       s.leave = [&m] { m.SetPosition({20, 0, 0}); };
     }},
    {"Mover_LooseBrickOnFloor", ContactKind::CollisionEnter,
     [](PairScene& s) {
       AddFloor(s.world);
       s.a = AddBox(s.world, {0, 0.2f, 0}, {0.4f, 0.4f, 0.4f}, BodyMotion::Dynamic);
       CapsuleMover& m = s.Mover({20, 0, 0});
       s.b = m.GetBodyId();
       PhysicsWorld& w = s.world;
       // The brick gets pushed along, so enter asks for its position each time instead of using a
       // fixed place. The offset of -0.2 takes the mover from the brick's centre down to floor
       // level.
       const BodyId brick = s.a;
       // The mover pushes the brick ahead of it while walking on.
       s.enter = [&m, &w, brick] { m.SetPosition(w.GetPosition(brick) + Vector3{1.5f, -0.2f, 0}); };
       // 60 moves of 0.05 make 3 units, twice the 1.5 to the brick, so the mover reaches it and
       // goes on pushing it.
       s.whileIn = [&m] { m.Move({-0.05f, 0, 0}); };
       s.leave = [&m] { m.SetPosition({20, 0, 0}); };
     }},
};

class ContactPairTest : public testing::TestWithParam<PairCase> {};

TEST_P(ContactPairTest, EntryOncePerEntryOnlyAndAgainAfterReentry) {
  const PairCase& c = GetParam();
  PairScene s;
  c.build(s);
  ASSERT_NE(s.a, kNoBody);
  ASSERT_NE(s.b, kNoBody);
  const ContactKind other =
      c.kind == ContactKind::TriggerEnter ? ContactKind::CollisionEnter : ContactKind::TriggerEnter;
  EventLog log;
  // The log adds up over the whole test, so the counts below are totals: 0 apart, 1 after the
  // first entry, still 1 after leaving and 2 after the second.
  log.Step(s.world, 5);
  EXPECT_EQ(log.CountAny(s.a, s.b), 0) << "apart";

  auto holdIn = [&](int steps) {
    for (int i = 0; i < steps; ++i) {
      // Moves before the step, so that a contact made by the move can be reported by that step.
      s.whileIn();
      log.Step(s.world);
    }
  };
  s.enter();
  // 60 steps leave time for the cases that still have to fall or walk into contact, and the rest
  // of them show that a lasting contact is not repeated.
  holdIn(60);
  EXPECT_EQ(log.Count(s.a, s.b, c.kind), 1) << "first entry";
  EXPECT_EQ(log.Count(s.a, s.b, other), 0);

  s.leave();
  // The pair has to be stepped while apart, so that the world lets go of it and the next contact
  // counts as new.
  log.Step(s.world, 10);
  EXPECT_EQ(log.Count(s.a, s.b, c.kind), 1) << "leaving reports nothing";

  s.enter();
  holdIn(60);
  EXPECT_EQ(log.Count(s.a, s.b, c.kind), 2) << "second entry";
  EXPECT_EQ(log.Count(s.a, s.b, other), 0);
}

// The case names become part of the test names, so they must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Pairs, ContactPairTest, testing::ValuesIn(kPairCases),
                         [](const testing::TestParamInfo<PairCase>& i) { return std::string(i.param.name); });

// Pairs that must never report: they would cost a pair per resting brick or mean nothing.
TEST(ContactRules, SilentPairs) {
  PhysicsWorld w;
  EventLog log;
  const BodyId floor = AddFloor(w);
  const BodyId restingBrick = AddBox(w, {0, 0.25f, 0}, {0.5f, 0.5f, 0.5f}, BodyMotion::Kinematic, true);
  const BodyId otherBrick = AddBox(w, {5, 0.25f, 0}, {0.5f, 0.5f, 0.5f}, BodyMotion::Kinematic, true);
  const BodyId wall = AddBox(w, {10, 1, 0}, {1, 2, 1}, BodyMotion::Static);
  log.Step(w, 3);
  w.SetPose(otherBrick, {0.1f, 0.25f, 0}, {});  // trigger into trigger
  w.SetPose(wall, {0, 0.5f, 0}, {});            // static into static
  log.Step(w, 10);
  EXPECT_EQ(log.CountAny(floor, restingBrick), 0);
  EXPECT_EQ(log.CountAny(restingBrick, otherBrick), 0);
  EXPECT_EQ(log.CountAny(floor, wall), 0);
  // The total also covers the pairs not named above, such as the static wall, which now stands in
  // both trigger bricks.
  EXPECT_EQ(log.all.size(), 0u);
}

TEST(ContactRules, IgnoredLayersNeitherCollideNorReport) {
  PhysicsWorld w;
  const int ground = 3, brickBuild = 8;
  w.IgnoreLayerCollision(ground, brickBuild);
  const BodyId floor = AddFloor(w, ground);
  // Starts 0.1 above the floor, so within 30 steps it would land and rest at y = 0.5 if the layers
  // still met.
  const BodyId box = AddBox(w, {0, 0.6f, 0}, {1, 1, 1}, BodyMotion::Dynamic, false, brickBuild);
  EventLog log;
  log.Step(w, 30);
  EXPECT_EQ(log.CountAny(floor, box), 0);
  EXPECT_LT(w.GetPosition(box).y, -0.5f) << "falls through the ignored floor";
}

// Layers whose resting contacts nobody listens to: two bodies that are neither dynamic nor movers
// form no pair there, while dynamic bodies and movers still meet them in full.
TEST(ContactRules, IgnoredLayerContactsKeepDynamicBodiesAndMovers) {
  PhysicsWorld w;
  const int ground = 3, brick = 7;
  w.IgnoreLayerContacts(brick, brick);
  w.IgnoreLayerContacts(brick, ground);
  // Set as brick and ground but read the other way round: the order of the layers does not matter.
  EXPECT_TRUE(w.GetIgnoreLayerContacts(ground, brick));
  const BodyId floor = AddFloor(w, ground);
  const BodyId block = AddBox(w, {0, 0.5f, 0}, {1, 1, 1}, BodyMotion::Kinematic, false, brick);
  // 0.99 apart at a width of 1 makes the blocks overlap by 0.01, so they do touch and the silence
  // comes from the layer rule alone.
  const BodyId neighbour = AddBox(w, {0.99f, 0.5f, 0}, {1, 1, 1}, BodyMotion::Kinematic, false, brick);
  const BodyId falling = AddBox(w, {0, 2, 0}, {0.5f, 0.5f, 0.5f}, BodyMotion::Dynamic, false, brick);
  // Trigger volumes the falling box starts in: on an ignored layer pair it says nothing (a
  // trigger's pair only reports), on another it reports the entry.
  const BodyId silentVolume = AddBox(w, {0, 2, 0}, {2, 2, 2}, BodyMotion::Static, true, ground);
  const int other = 0;
  // Same place, size and motion as the silent volume. Only the layer differs, so nothing else can
  // explain the different results.
  const BodyId heardVolume = AddBox(w, {0, 2, 0}, {2, 2, 2}, BodyMotion::Static, true, other);
  CapsuleMover mover(w, CharacterSettings(), {-3, 0, 0});
  // On this layer the pair of mover and block is one of the ignored ones, which shows that movers
  // are exempt.
  mover.SetLayer(brick);
  EventLog log;
  for (int i = 0; i < 60; ++i) {
    // Unhindered, 60 moves of 0.1 would end at x = 3; the block's near face is at -0.5. The small
    // downward part keeps the mover on the floor.
    mover.Move({0.1f, -0.05f, 0});
    log.Step(w);
  }
  EXPECT_EQ(log.CountAny(block, neighbour), 0);
  EXPECT_EQ(log.CountAny(block, floor), 0);
  EXPECT_EQ(log.Count(block, falling, ContactKind::CollisionEnter), 1);
  EXPECT_GT(w.GetPosition(falling).y, 1.0f) << "lands on the block";
  EXPECT_EQ(log.CountAny(silentVolume, falling), 0);
  EXPECT_EQ(log.Count(heardVolume, falling, ContactKind::TriggerEnter), 1);
  EXPECT_EQ(log.Count(block, mover.GetBodyId(), ContactKind::CollisionEnter), 1);
  EXPECT_LT(mover.GetPosition().x, -0.9f) << "the block still stops the mover";

  // Undone, the pair appears at the next step.
  w.IgnoreLayerContacts(brick, brick, false);
  // The two blocks have touched all along, yet lifting the rule counts as a new entry, reported by
  // the very next step.
  log.Step(w);
  EXPECT_EQ(log.Count(block, neighbour, ContactKind::CollisionEnter), 1);
}

// A guided body placed through a kinematic block and the floor meets neither, yet shoves the
// free box in its way; left alone it is an ordinary body again and lands on the floor.
TEST(ContactRules, GuidedBodyPlacedEachStepMeetsOnlyFreeBodies) {
  PhysicsWorld w;
  const BodyId floor = AddFloor(w);
  const BodyId block = AddBox(w, {0, 0.5f, 0}, {1, 1, 1}, BodyMotion::Kinematic);
  const BodyId free = AddBox(w, {3, 0.5f, 0}, {1, 1, 1}, BodyMotion::Dynamic);
  // At y = 0.4 the lower face is 0.1 below the floor's top, and the body starts inside the block,
  // so it overlaps both from the beginning.
  const BodyId guided = AddBox(w, {0, 0.4f, 0}, {1, 1, 1}, BodyMotion::Dynamic);
  w.SetGuided(guided, true);
  EXPECT_TRUE(w.IsGuided(guided));
  EventLog log;
  // The negative values hold x at 0 for 25 steps. From there it moves 0.1 per step to x = 4, and
  // its front face at 0.1 * i + 0.5 reaches the free box at 2.5 when i is 20.
  for (int i = -25; i <= 40; ++i) {
    // Held in the block while the free box settles, then through it, sunk into the floor.
    w.SetPose(guided, {0.1f * std::max(i, 0), 0.4f, 0}, {});
    log.Step(w);
    if (i == 0) {
      // Compared exactly: the body is dynamic and has gravity, but a step in which it was placed
      // must leave it where it was put.
      EXPECT_EQ(w.GetPosition(guided).y, 0.4f) << "gravity does not move a placed body";
    }
  }
  EXPECT_EQ(log.Count(floor, free, ContactKind::CollisionEnter), 1);
  EXPECT_EQ(log.CountAny(block, guided), 0);
  EXPECT_EQ(log.CountAny(floor, guided), 0);
  EXPECT_EQ(log.Count(free, guided, ContactKind::CollisionEnter), 1);
  EXPECT_GT(w.GetPosition(free).x, 3.5f) << "shoved along";

  // No SetPose from here on. The body is still marked as guided, but without a placement it
  // collides again and is lifted out of the floor from 0.4 to about 0.5.
  log.Step(w, 50);
  EXPECT_EQ(log.Count(floor, guided, ContactKind::CollisionEnter), 1) << "left alone, it meets the floor";
  EXPECT_NEAR(w.GetPosition(guided).y, 0.5f, 0.05f) << "and rests on it";
}

// A landmark of kinematic blocks at rest keeps its touching pairs without new entries; a block
// that leaves and comes back enters again, between pairs that stayed, in pair order.
TEST(ContactRules, PairsAtRestStayWithoutRepeatingAndReenterInOrder) {
  PhysicsWorld w;
  std::vector<BodyId> row;
  for (int i = 0; i < 8; ++i)
    row.push_back(AddBox(w, {0.99f * i, 0.5f, 0}, {1, 1, 1}, BodyMotion::Kinematic));
  EventLog log;
  log.Step(w, 20);
  for (int i = 0; i + 1 < 8; ++i)
    EXPECT_EQ(log.Count(row[i], row[i + 1], ContactKind::CollisionEnter), 1) << i;
  // Eight blocks in a row have seven touching neighbours, and 20 steps add nothing to their seven
  // entries.
  EXPECT_EQ(log.all.size(), 7u);

  // Lifting one block out of the middle breaks two pairs and leaves the other five in contact.
  w.SetPose(row[4], {0.99f * 4, 5, 0}, {});
  log.Step(w, 5);
  w.SetPose(row[4], {0.99f * 4, 0.5f, 0}, {});
  // Stepped directly and not through the log, because the test looks at the events of this one
  // step. That is also why the log's total is still 7 at the end, although two entries came here.
  w.Step(kStep);
  ASSERT_EQ(w.Events().size(), 2u);
  // The smaller id comes first within an event, and the events are sorted by their ids, so the
  // pair (3, 4) precedes (4, 5).
  EXPECT_EQ(w.Events()[0].a, row[3]);
  EXPECT_EQ(w.Events()[0].b, row[4]);
  EXPECT_EQ(w.Events()[1].a, row[4]);
  EXPECT_EQ(w.Events()[1].b, row[5]);
  log.Step(w, 20);
  EXPECT_EQ(log.all.size(), 7u) << "nothing more while all rest";
}

TEST(ContactRules, LayerChangeTakesEffectAtNextStep) {
  PhysicsWorld w;
  const int ground = 3, brickBuild = 8;
  w.IgnoreLayerCollision(ground, brickBuild);
  const BodyId floor = AddFloor(w, ground);
  const BodyId box = AddBox(w, {0, 0.6f, 0}, {1, 1, 1}, BodyMotion::Dynamic);
  EventLog log;
  log.Step(w, 30);
  ASSERT_EQ(log.Count(floor, box, ContactKind::CollisionEnter), 1);
  // The box already rests on the floor, so the change must also end a contact that exists and not
  // just prevent new ones.
  w.SetLayer(box, brickBuild);
  EXPECT_EQ(w.GetLayer(box), brickBuild);
  log.Step(w, 30);
  EXPECT_LT(w.GetPosition(box).y, -0.5f);
}

TEST(ContactRules, DisabledBodyLeavesAtOnceAndReentersWhenEnabled) {
  PhysicsWorld w;
  const BodyId volume = AddBox(w, {0, 1, 0}, {4, 2, 4}, BodyMotion::Static, true);
  const BodyId visitor = AddCapsule(w, {0, 1, 0}, BodyMotion::Kinematic);
  EventLog log;
  log.Step(w, 5);
  ASSERT_EQ(log.Count(volume, visitor, ContactKind::TriggerEnter), 1);
  w.SetEnabled(visitor, false);
  // Asked before any step: a disabled body leaves the queries at once.
  EXPECT_TRUE(w.OverlapSphere({0, 1, 0}, 0.1f).size() == 1u) << "only the volume is left";
  // Steps without the visitor, after which enabling it at the same place counts as a new entry.
  log.Step(w, 5);
  w.SetEnabled(visitor, true);
  log.Step(w, 5);
  EXPECT_EQ(log.Count(volume, visitor, ContactKind::TriggerEnter), 2);
}

TEST(ContactRules, DestroyedBodyNeverReportsAgain) {
  PhysicsWorld w;
  const BodyId volume = AddBox(w, {0, 1, 0}, {4, 2, 4}, BodyMotion::Static, true);
  const BodyId visitor = AddCapsule(w, {0, 1, 0}, BodyMotion::Kinematic);
  EventLog log;
  log.Step(w, 2);
  w.DestroyBody(visitor);
  EXPECT_FALSE(w.IsValid(visitor));
  // The new body takes exactly the place of the destroyed one and must be reported as an entry of
  // its own, not as a continuation of the old pair.
  const BodyId next = AddCapsule(w, {0, 1, 0}, BodyMotion::Kinematic);
  EXPECT_GT(next, visitor) << "ids are never reused";
  log.Step(w, 2);
  // This one entry dates from before the destroy; the steps since then have added none.
  EXPECT_EQ(log.CountAny(volume, visitor), 1);
  EXPECT_EQ(log.CountAny(volume, next), 1);
}

TEST(ContactRules, EventsOfOneStepAreOrderedByPair) {
  PhysicsWorld w;
  const BodyId volume = AddBox(w, {0, 1, 0}, {10, 2, 10}, BodyMotion::Static, true);
  std::vector<BodyId> visitors;
  for (int i = 0; i < 5; ++i)
    visitors.push_back(AddCapsule(w, {30.0f + 3.0f * i, 1, 0}, BodyMotion::Kinematic));
  w.Step(kStep);
  // Move them in, last created first: the events still come in id order.
  for (int i = 4; i >= 0; --i) w.SetPose(visitors[static_cast<size_t>(i)], {-3.0f + 1.5f * i, 1, 0}, {});
  // The visitors are now 1.5 apart inside the volume, far enough not to touch each other, so the
  // five events are those with the volume.
  w.Step(kStep);
  ASSERT_EQ(w.Events().size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    // The volume was created first and has the smallest id, so it is the first body of each pair.
    EXPECT_EQ(w.Events()[i].a, volume);
    EXPECT_EQ(w.Events()[i].b, visitors[i]);
  }
}

}  // namespace
