/*
 * Runs brick deliveries, automatic building and demolition on a small simulated site and checks
 * when and where the bricks end up. A delivery test loads a stack with Carry, hands it over with
 * Deliver or by walking into the trigger, then steps frames and compares positions with SlotWorld.
 * Times count from the entry, so the checks sit a frame or so either side of the expected moment.
 * Two site options change the outcome: with isVisibleMeshesMod the slot objects are shown instead
 * of bricks being placed, and the drop modes put a wait before the flight.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "BuildSiteScene.h"
#include "game/GameLayers.h"
#include "platform/core/Log.h"
#include "platform/physics/Collider.h"

using namespace building_test;

namespace {

/// Per-brick times of one delivery, measured frame by frame from the entry.
struct Flight {
  // A negative time means the event has not been seen yet, here and for the arrival.
  double start = -1;   ///< the brick first leaves where it was at the entry
  double arrive = -1;  ///< first frame at its slot
  bool kinematicBeforeArrival = false;
  bool kinematicAtArrival = false;
};

// The default margin suits bricks at rest. Checks that time an arrival pass a tighter 1e-4, so
// that a brick near the end of its flight is not counted as landed too early.
bool Near(Vector3 a, Vector3 b, float eps = 1e-3f) {
  return Vector3::ApproxEqual(a, b, eps);
}

}  // namespace

TEST(Delivery, ThreeBricksAreCreditedAfterATenthAndFlyATenthApartIntoTheNextSlots) {
  SiteScene s;
  std::vector<Brick*> bricks = s.Carry(3);
  // Weightless dynamic bodies: they stay on the stack, and the kinematic flag set on arrival shows.
  for (Brick* b : bricks) {
    b->GetComponent<RigidBody>()->isKinematic = false;
    b->GetComponent<RigidBody>()->useGravity = false;
  }
  // Taken before Deliver, since these positions are the reference for noticing that a brick has
  // set off.
  std::vector<Vector3> atEntry;
  for (Brick* b : bricks) atEntry.push_back(b->transform->GetPosition());
  s.Deliver();
  EXPECT_TRUE(s.character->_bricks.empty()) << "the stack is handed over at the entry";
  EXPECT_EQ(s.build->bricks.size(), 3u);

  double creditedAt = -1;
  std::vector<Flight> flights(3);
  // The last of three bricks should land at 0.3 + 0.5 = 0.8 s, so one second covers every flight
  // with some slack.
  while (s.Since() < 1.0) {
    s.e.Step();
    if (creditedAt < 0 && s.character->countBricks > 0) {
      creditedAt = s.Since();
      EXPECT_EQ(s.character->countBricks, 3) << "every brick is credited at once";
    }
    for (int i = 0; i < 3; ++i) {
      Flight& f = flights[static_cast<size_t>(i)];
      Vector3 p = bricks[static_cast<size_t>(i)]->transform->GetPosition();
      if (f.start < 0 && !Near(p, atEntry[static_cast<size_t>(i)], 1e-4f)) f.start = s.Since();
      // Read in the same frame as the position, so the flag recorded at arrival belongs to the
      // very frame in which the brick is first seen at its slot.
      bool kinematic = SiteScene::Kinematic(bricks[static_cast<size_t>(i)]);
      if (f.arrive < 0) {
        if (Near(p, s.SlotWorld(i), 1e-4f)) {
          f.arrive = s.Since();
          f.kinematicAtArrival = kinematic;
        } else if (kinematic) {
          f.kinematicBeforeArrival = true;
        }
      }
    }
  }
  // An event is only noticed at the end of a frame, so a measured time can be late by up to one
  // frame; the extra half absorbs rounding.
  const double tol = 1.5 * kFrame;
  EXPECT_NEAR(creditedAt, 0.1, tol);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE("brick " + std::to_string(i));
    const Flight& f = flights[static_cast<size_t>(i)];
    // Brick 0 leaves at 0.1 s, brick 1 at 0.2 s and brick 2 at 0.3 s. With the half-second flight
    // checked next they land at 0.6, 0.7 and 0.8 s.
    EXPECT_NEAR(f.start, 0.1 * (i + 1), tol);
    EXPECT_NEAR(f.arrive - f.start, 0.5, tol);
    EXPECT_FALSE(f.kinematicBeforeArrival);
    EXPECT_TRUE(f.kinematicAtArrival);
    Brick* b = bricks[static_cast<size_t>(i)];
    EXPECT_EQ(b->transform->GetParent(), s.build->transform);
    EXPECT_LT(Quaternion::Angle(b->transform->GetRotation(), s.SlotBrickRotation(i)), 0.05f)
        << "turned -90 degrees about y against the slot";
  }
  EXPECT_EQ(s.build->indexBrick, 3);
  EXPECT_TRUE(s.build->blocks.empty()) << "plain-mode bricks are not demolished";
  // In plain mode the delivered bricks themselves fill the slots, so the slot objects stay hidden.
  for (GameObject* slot : s.slotObjects) EXPECT_FALSE(slot->ActiveSelf());
}

TEST(Delivery, DropPointThrowsEachBrickThenFliesThemFromWhereTheyFell) {
  SiteScene s({.slots = 3, .dropIsPoint = true});
  std::vector<Brick*> bricks = s.Carry(2);
  s.Deliver();
  // Each brick is thrown to a point one unit above the drop point, which is where both throws are
  // expected to end.
  const Vector3 over = s.dropPoint + Vector3(0, 1, 0);
  for (Brick* b : bricks) {
    EXPECT_EQ(b->transform->GetParent(), nullptr) << "detached at once";
    EXPECT_FALSE(b->IsResting()) << "loose at once";
  }
  s.RunUntil(0.3);
  EXPECT_TRUE(Near(bricks[0]->transform->GetPosition(), over)) << "first throw: 0.2 s to 0.3 s";
  EXPECT_FALSE(Near(bricks[1]->transform->GetPosition(), over, 0.05f));
  s.RunUntil(0.4);
  EXPECT_TRUE(Near(bricks[1]->transform->GetPosition(), over)) << "second throw: 0.3 s to 0.4 s";
  EXPECT_LT(bricks[0]->transform->GetPosition().y, over.y - 0.05f) << "the first one falls from there";
  // Credit is due at 0.5 s, so the check stops one frame short of it.
  s.RunUntil(0.5 - kFrame);
  EXPECT_EQ(s.character->countBricks, 0);

  std::vector<double> arrive(2, -1);
  while (s.Since() < 1.3) {
    s.e.Step();
    for (size_t i = 0; i < 2; ++i)
      if (arrive[i] < 0 &&
          Near(bricks[i]->transform->GetPosition(), s.SlotWorld(static_cast<int>(i)), 1e-4f)) {
        arrive[i] = s.Since();
        EXPECT_TRUE(SiteScene::Kinematic(bricks[i])) << "kinematic on arrival";
        EXPECT_FALSE(bricks[i]->GetComponent<RigidBody>()->isGuided) << "lands as an ordinary body";
      }
    // This window lies well inside brick 0's flight from 0.5 s to 1.0 s, so frame rounding at
    // either end cannot upset the check.
    if (s.Since() > 0.7 && s.Since() < 0.9) {
      EXPECT_TRUE(bricks[0]->GetComponent<RigidBody>()->isGuided) << "guided while its tweens fly it";
    }
    // Half a frame of margin keeps the frame that lands on 0.5 s, where the credit arrives, out of
    // this check.
    if (s.Since() < 0.5 - kFrame / 2) {
      EXPECT_EQ(s.character->countBricks, 0);
    }
  }
  EXPECT_EQ(s.character->countBricks, 2);
  EXPECT_NEAR(arrive[0], 1.0, 1.5 * kFrame) << "flies from 0.5 s";
  EXPECT_NEAR(arrive[1], 1.1, 1.5 * kFrame) << "flies from 0.6 s";
  // Another half second of physics: a body that was not held kinematic would have moved off its
  // slot by the end of it.
  s.e.Simulate(0.5f);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_TRUE(SiteScene::Kinematic(bricks[i]));
    EXPECT_TRUE(Near(bricks[i]->transform->GetPosition(), s.SlotWorld(static_cast<int>(i)), 1e-3f))
        << "stays put";
  }
}

TEST(Delivery, DropDownPutsTheBricksOnTheBuildLayerAndWaitsHalfASecond) {
  for (bool physics : {false, true}) {
    SCOPED_TRACE(physics ? "isPhysics" : "no physics");
    SiteScene s({.slots = 3, .dropIsDown = true, .isPhysics = physics});
    std::vector<Brick*> bricks = s.Carry(2);
    const float startY = bricks[1]->transform->GetPosition().y;
    s.Deliver();
    for (Brick* b : bricks) {
      EXPECT_EQ(b->transform->GetParent(), nullptr);
      EXPECT_EQ(b->gameObject->layer, GameLayers::BrickBuild);
      // Without physics the bricks keep resting where they were detached; with it they are loose
      // and fall during the wait.
      EXPECT_EQ(b->IsResting(), !physics);
    }
    s.RunUntil(0.5 - kFrame);
    EXPECT_EQ(s.character->countBricks, 0);
    if (physics) {
      EXPECT_LT(bricks[1]->transform->GetPosition().y, startY - 0.3f) << "dropped bricks fall";
    } else {
      // Exact equality is meant here: a resting brick must not move at all, not even by a rounding
      // error.
      EXPECT_EQ(bricks[1]->transform->GetPosition().y, startY) << "resting bricks stay where they were";
    }
    s.RunUntil(0.5);
    EXPECT_EQ(s.character->countBricks, 2);
    // Credit comes at 0.5 s and the flights follow, so both bricks have to be in their slots by
    // 1.2 s.
    s.RunUntil(1.2);
    for (int i = 0; i < 2; ++i)
      EXPECT_TRUE(Near(bricks[static_cast<size_t>(i)]->transform->GetPosition(), s.SlotWorld(i), 1e-3f));
  }
}

TEST(Delivery, FiveBricksOnTwoFreeSlotsCreditFivePlaceTwoAndLeaveThreeOnTheBack) {
  SiteScene s({.slots = 2});
  std::vector<Brick*> bricks = s.Carry(5);
  std::vector<Vector3> atEntry;
  for (Brick* b : bricks) atEntry.push_back(b->transform->GetPosition());
  s.Deliver();
  s.RunUntil(1.0);
  // Credit counts the bricks handed over, not the ones placed: five are credited although only two
  // slots exist.
  EXPECT_EQ(s.character->countBricks, 5);
  EXPECT_EQ(s.build->indexBrick, s.build->SlotCount());
  for (int i = 0; i < 2; ++i)
    EXPECT_TRUE(Near(bricks[static_cast<size_t>(i)]->transform->GetPosition(), s.SlotWorld(i)));
  for (size_t i = 2; i < 5; ++i) {
    // The surplus bricks are still children of the tower transform and have not moved, even though
    // the character's list no longer holds them.
    EXPECT_EQ(bricks[i]->transform->GetParent(), s.character->_bricksTowerTransform.Get());
    EXPECT_TRUE(Near(bricks[i]->transform->GetPosition(), atEntry[i]));
  }
  EXPECT_TRUE(s.character->_bricks.empty()) << "the surplus belongs to no list";

  // A full site still credits and places nothing.
  std::vector<Brick*> more = s.Carry(1);
  s.Deliver();
  s.RunUntil(1.0);
  EXPECT_EQ(s.character->countBricks, 6);
  EXPECT_EQ(s.build->indexBrick, 2);
  EXPECT_EQ(more[0]->transform->GetParent(), s.character->_bricksTowerTransform.Get());
}

TEST(Delivery, OverlappingDeliveriesNeverShareASlot) {
  SiteScene s({.slots = 4});
  std::vector<Brick*> first = s.Carry(2);
  s.Deliver();
  // At 0.05 s the first delivery has not yet reached its credit at 0.1 s, so the second one starts
  // while no brick has been placed. If slots were chosen from the state at the entry, both
  // deliveries would begin at slot 0.
  s.RunUntil(0.05);
  std::vector<Brick*> second = s.Carry(2);
  s.Deliver();
  s.RunUntil(1.0);
  std::vector<Brick*> all = first;
  // The expected slot order is the order of delivery: the first pair takes slots 0 and 1, the
  // second pair 2 and 3.
  all.insert(all.end(), second.begin(), second.end());
  for (int i = 0; i < 4; ++i)
    EXPECT_TRUE(Near(all[static_cast<size_t>(i)]->transform->GetPosition(), s.SlotWorld(i))) << i;
  EXPECT_EQ(s.character->countBricks, 4);
}

TEST(Delivery, StrangersAndOtherColoursAreIgnoredAnEmptyStackDeliversNothing) {
  SiteScene s;
  s.Carry(2);
  GameObject* ground = s.e.FindByName("Ground");
  // The ground's collider does not belong to a character, so entering with it must leave the site
  // as it is.
  s.build->OnTriggerEnter(*ground->GetComponent<BoxCollider>());
  s.build->_color = kBlue;
  s.Deliver();
  s.e.Simulate(1.0f);
  EXPECT_EQ(s.character->_bricks.size(), 2u) << "nobody took the stack";
  EXPECT_EQ(s.character->countBricks, 0);

  // The colour matches again, so the only thing left to stop a delivery is the empty stack.
  s.build->_color = kRed;
  s.character->GetBrick();  // the stack is gone (dropped elsewhere)
  s.Deliver();
  s.e.Simulate(1.0f);
  EXPECT_EQ(s.character->countBricks, 0);
  EXPECT_EQ(s.build->indexBrick, 0);
  EXPECT_TRUE(s.build->bricks.empty());
}

TEST(Delivery, WalkingIntoTheTriggerVolumeDelivers) {
  SiteScene s;
  // The box spans two units either way in x and z and from 0 to 2 in height around the site, so
  // the spot one unit in front of it, used below, is inside.
  auto* volume = s.build->gameObject->AddComponent<BoxCollider>();
  volume->isTrigger = true;
  volume->size = {4, 2, 4};
  volume->center = {0, 1, 0};
  s.character->gameObject->AddComponent<RigidBody>()->isKinematic = true;
  std::vector<Brick*> bricks = s.Carry(1);
  s.e.Simulate(0.2f);
  EXPECT_EQ(s.build->indexBrick, 0);
  // Deliver is not called in this test: the move into the volume must make the physics step report
  // the entry by itself.
  s.character->transform->SetPosition(s.sitePosition + Vector3(0, 0, -1));
  s.e.Simulate(1.0f);
  EXPECT_EQ(s.build->indexBrick, 1);
  EXPECT_EQ(s.character->countBricks, 1);
  EXPECT_TRUE(Near(bricks[0]->transform->GetPosition(), s.SlotWorld(0)));
}

TEST(Delivery, VisibleMeshShowsTheSlotInTheBricksMaterialAndShrinksTheBrickAway) {
  SiteScene s({.slots = 3, .isVisibleMeshesMod = true});
  std::vector<Brick*> bricks = s.Carry(1);
  // The Ref turns false once the object is destroyed, which is how the end of the shrink is seen;
  // the raw pointer in `bricks` must not be used after that.
  Ref<GameObject> brick(bricks[0]->gameObject);
  // Fetched now because the brick will be shrinking away by the time the slot's material is
  // compared.
  std::shared_ptr<Material> brickMaterial = bricks[0]->GetMaterial();
  s.Deliver();
  // The brick leaves at 0.1 s and flies for 0.5 s, so the slot must still be hidden one frame
  // before 0.6 s.
  s.RunUntil(0.6 - kFrame);
  EXPECT_FALSE(s.slotObjects[0]->ActiveSelf());
  s.RunUntil(0.6 + kFrame);
  EXPECT_TRUE(s.slotObjects[0]->ActiveSelf()) << "shown when the flight ends";
  EXPECT_EQ(s.slotObjects[0]->GetComponent<MeshRenderer>()->materials,
            MeshRenderer::MaterialList{brickMaterial});
  ASSERT_EQ(s.build->blocks.size(), 1u);
  EXPECT_EQ(s.build->blocks[0].Get(), s.slotObjects[0]);
  ASSERT_TRUE(brick);
  EXPECT_LT(brick->transform->GetLocalScale().x, 0.5f) << "shrinking";
  // The shrink takes 0.25 s from the end of the flight; two more frames leave time for the
  // removal.
  s.RunUntil(0.6 + 0.25 + 2 * kFrame);
  EXPECT_FALSE(brick) << "removed once shrunk";
}

TEST(Delivery, AShrinkingBrickNeverHandsThePhysicsABoxTooSmall) {
  // Long frames (a loaded machine) can stop the shrink a hair before its end, where the brick's box
  // would be a millionth of a unit; the next physics step would then refuse to rebuild it.
  for (float longFrame : {0.0832f, 0.1248f}) {
    // Both lengths stop just short of the 0.25 s shrink: 3 x 0.0832 and 2 x 0.1248 each give
    // 0.2496 s. The brick is then almost, but not quite, at its final size when a frame ends.
    SCOPED_TRACE(longFrame);
    SiteScene s({.slots = 3, .isVisibleMeshesMod = true});
    std::vector<Brick*> bricks = s.Carry(1);
    Ref<GameObject> brick(bricks[0]->gameObject);
    s.Deliver();
    while (s.build->blocks.empty() && s.Since() < 2) s.e.Step();  // the frame the shrink is made in
    ASSERT_TRUE(brick);
    // Created after the flight, so it only catches what is logged while the brick shrinks.
    LogCapture log;
    for (int i = 0; i < 8; ++i) s.e.Frame(longFrame);
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty log.
    EXPECT_FALSE(log.Contains("not changed")) << log.Lines().front().text;
    EXPECT_FALSE(brick);
  }
}

TEST(AutoBuild, PlacesUpToTheCountOnFreeSlotsWithoutCredit) {
  struct Case {
    int count, taken, placed;
  };
  // The site has three slots, and the number placed is the smaller of the count and the free
  // slots, but not below zero. With count 3 and two slots taken one is placed; a negative count or
  // a full site places none.
  const Case cases[] = {{3, 2, 1}, {0, 0, 0}, {-2, 0, 0}, {2, 3, 0}, {2, 0, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE("count " + std::to_string(c.count) + ", taken " + std::to_string(c.taken));
    SiteScene s;
    // Setting the index directly makes the first slots count as taken without any bricks being
    // delivered.
    s.build->indexBrick = c.taken;
    size_t before = s.e.Objects().size();
    s.build->AutoBuild(c.count, s.character);
    EXPECT_EQ(s.build->indexBrick, c.taken + c.placed);
    ASSERT_EQ(s.build->blocks.size(), static_cast<size_t>(c.placed));
    // Only bricks really placed may create objects, so a count above the free slots must not leave
    // spare ones in the scene.
    EXPECT_EQ(s.e.Objects().size(), before + static_cast<size_t>(c.placed));
    if (c.placed > 0) {
      GameObject* first = s.build->blocks[0].Get();
      EXPECT_EQ(first->transform->GetParent(), s.build->transform);
      // Checked before any frame has run, so this is the starting point of the rise, five units
      // under the site.
      EXPECT_TRUE(Near(first->transform->GetPosition(), s.sitePosition + Vector3(0, -5, 0)))
          << "rises from below";
      EXPECT_EQ(first->GetComponent<Brick>()->Color(), kRed);
      EXPECT_EQ(first->GetComponent<Brick>()->GetMaterial(), s.red);
    }
    // The rise takes half a second, and every further brick adds a tenth for its later start: two
    // bricks get 0.7 s.
    s.e.Simulate(0.5f + 0.1f * static_cast<float>(c.placed));
    for (int k = 0; k < c.placed; ++k) {
      GameObject* o = s.build->blocks[static_cast<size_t>(k)].Get();
      EXPECT_TRUE(Near(o->transform->GetPosition(), s.SlotWorld(c.taken + k))) << k;
      EXPECT_TRUE(o->GetComponent<RigidBody>()->isKinematic);
    }
    EXPECT_EQ(s.character->countBricks, 0);
    EXPECT_EQ(s.character->numBuildBlock, 0);
  }
}

TEST(AutoBuild, VisibleMeshShowsSlotsATenthApartAndListsEachTwice) {
  SiteScene s({.slots = 3, .isVisibleMeshesMod = true});
  size_t before = s.e.Objects().size();
  // No delivery happens here, so the moment that RunUntil measures from is set by hand.
  s.entryTime = s.e.time.time;
  s.build->AutoBuild(2, s.character);
  EXPECT_EQ(s.build->indexBrick, 2);
  EXPECT_EQ(s.e.Objects().size(), before) << "no brick is made";
  s.RunUntil(0.5 - kFrame);
  EXPECT_FALSE(s.slotObjects[0]->ActiveSelf());
  s.RunUntil(0.5 + kFrame);
  EXPECT_TRUE(s.slotObjects[0]->ActiveSelf());
  EXPECT_FALSE(s.slotObjects[1]->ActiveSelf());
  s.RunUntil(0.6 + kFrame);
  EXPECT_TRUE(s.slotObjects[1]->ActiveSelf());
  EXPECT_EQ(s.slotObjects[1]->GetComponent<MeshRenderer>()->materials,
            (MeshRenderer::MaterialList{s.red, s.red}));
  // Two slots shown and two entries for each make four, in the order slot 0, slot 0, slot 1, slot
  // 1.
  ASSERT_EQ(s.build->blocks.size(), 4u);
  EXPECT_EQ(s.build->blocks[0].Get(), s.slotObjects[0]);
  EXPECT_EQ(s.build->blocks[1].Get(), s.slotObjects[0]);
  EXPECT_EQ(s.build->blocks[2].Get(), s.slotObjects[1]);
  EXPECT_EQ(s.build->blocks[3].Get(), s.slotObjects[1]);
  EXPECT_FALSE(s.slotObjects[2]->ActiveSelf());
}

TEST(Destructible, PlainDeliveriesStayPutButTheExplosionSpawns) {
  SiteScene s;
  std::vector<Brick*> bricks = s.Carry(2);
  s.Deliver();
  s.RunUntil(1.0);
  // Plain deliveries leave `blocks` empty, so there is nothing for the explosion to push and the
  // bricks keep their slots.
  s.build->Destructible();
  GameObject* fx = s.e.FindByName("FxExplosion");
  ASSERT_NE(fx, nullptr);
  EXPECT_TRUE(Near(fx->transform->GetPosition(), s.sitePosition + Vector3(0, 1, 0)));
  EXPECT_TRUE(Near(fx->transform->Forward(), {0, 1, 0})) << "turned -90 about x";
  s.e.Simulate(1.0f);
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(SiteScene::Kinematic(bricks[static_cast<size_t>(i)]));
    EXPECT_TRUE(Near(bricks[static_cast<size_t>(i)]->transform->GetPosition(), s.SlotWorld(i)));
  }
  EXPECT_EQ(s.build->indexBrick, 2) << "nothing is reset";
}

TEST(Destructible, ShownBlocksBlowOutwardsAndSettleAgain) {
  SiteScene s({.slots = 3, .isVisibleMeshesMod = true});
  s.build->AutoBuild(3, s.character);
  s.e.Simulate(1.0f);
  s.build->Destructible();
  for (GameObject* slot : s.slotObjects) {
    // Both changes are needed for the blast: a kinematic body would not be thrown, and a trigger
    // collider would pass through the ground.
    EXPECT_FALSE(slot->GetComponent<RigidBody>()->isKinematic);
    EXPECT_FALSE(slot->GetComponent<BoxCollider>()->isTrigger);
  }
  // Distances from the site are taken before the first frame after the blast, so the growth below
  // is due to the blast alone.
  std::vector<float> before;
  for (GameObject* slot : s.slotObjects)
    before.push_back((slot->transform->GetPosition() - s.sitePosition).Magnitude());
  s.e.Simulate(0.3f);
  for (size_t i = 0; i < 3; ++i)
    EXPECT_GT((s.slotObjects[i]->transform->GetPosition() - s.sitePosition).Magnitude(), before[i] + 0.5f)
        << i;
  s.e.Simulate(10.0f);
  for (GameObject* slot : s.slotObjects) {
    Vector3 p = slot->transform->GetPosition();
    EXPECT_TRUE(slot->GetComponent<Brick>()->IsResting())
        << slot->name << " at " << p.x << ", " << p.y << ", " << p.z << " moving "
        << slot->GetComponent<RigidBody>()->SqrSpeed();
  }
  // Three slots listed twice each; demolition leaves the list as it was.
  EXPECT_EQ(s.build->blocks.size(), 6u);
}

TEST(Build, CheckColorUsesTheGameColourEquality) {
  SiteScene s;
  EXPECT_TRUE(s.build->CheckColor(kRed));
  // The colours need not match bit for bit: a difference of 1e-6 in one channel still counts as
  // equal, while 1e-4 does not.
  EXPECT_TRUE(s.build->CheckColor({kRed.r + 1e-6f, kRed.g, kRed.b, kRed.a}));
  EXPECT_FALSE(s.build->CheckColor({kRed.r + 1e-4f, kRed.g, kRed.b, kRed.a}));
}
