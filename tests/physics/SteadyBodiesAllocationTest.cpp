// Bodies made and removed all through play (a field's bricks) should stop reaching the heap once
// play has been through them, Bullet's own blocks included.
#include <gtest/gtest.h>

#include "WorldFixture.h"
#include "platform/physics/BulletMemory.h"
#include "support/AllocationCounter.h"

TEST(SteadyBodies, BodiesMadeAndRemovedEveryStepNextToRestingOnesReuseTheirBlocks) {
  if (!BulletMemory::Installed()) GTEST_SKIP() << "Bullet's blocks go to the heap under AddressSanitizer";
  PhysicsWorld w;
  AddFloor(w);
  for (int i = 0; i < 20; ++i)
    AddBox(w, {static_cast<float>(i % 5), 0.5f, static_cast<float>(i / 5)}, {1, 1, 1}, BodyMotion::Static,
           true);
  // A trigger box and a falling one come and go among the resting triggers, as bricks do.
  auto churn = [&](int steps) {
    for (int i = 0; i < steps; ++i) {
      const BodyId t = AddBox(w, {static_cast<float>(i % 5), 0.5f, 1}, {1, 1, 1}, BodyMotion::Static, true);
      const BodyId d = AddBox(w, {2, 1.5f, 2}, {0.5f, 0.5f, 0.5f}, BodyMotion::Dynamic);
      w.Step(kStep);
      w.DestroyBody(t);
      w.DestroyBody(d);
    }
  };
  // Ids are never reused, so the id table grows (by doubling) while the floor keeps the oldest
  // id alive: warm up past 512 ids and measure within the next 1,024.
  churn(300);
  const unsigned long long recycledBefore = BulletMemory::Recycled();
  const unsigned long long heapBefore = BulletMemory::FromHeap();
  const uint64_t before = AllocationCount();
  churn(100);
  const uint64_t allocations = AllocationCount() - before;  // before any assertion allocates
  EXPECT_EQ(BulletMemory::FromHeap() - heapBefore, 0u);
  EXPECT_GE(BulletMemory::Recycled() - recycledBefore, 600u) << "body, box and proxy of each";
  EXPECT_EQ(allocations, 0u);
}

TEST(SteadyBodies, ADemolitionsWorthOfIslandsIsSolvedInBatchesWithoutAllocating) {
  if (!BulletMemory::Installed()) GTEST_SKIP() << "Bullet's blocks go to the heap under AddressSanitizer";
  PhysicsWorld w;
  AddFloor(w);
  // 300 bricks apart from each other, each its own island on the floor: the solver takes them
  // in batches of about 128 contacts, and every one of them has to be solved. The first drop
  // gives Bullet's lists their room; the second must find it.
  std::vector<BodyId> bricks;
  auto drop = [&] {
    for (int i = 0; i < 300; ++i)
      bricks.push_back(AddBox(
          w, {-18.0f + 1.2f * static_cast<float>(i % 30), 0.4f, -18.0f + 1.2f * static_cast<float>(i / 30)},
          {0.6f, 0.3f, 0.3f}, BodyMotion::Dynamic));
    for (int i = 0; i < 50; ++i) w.Step(kStep);
  };
  drop();
  for (BodyId b : bricks) {
    const float y = w.GetPosition(b).y;
    ASSERT_NEAR(y, 0.15f, 0.02f) << "brick " << b << " rests on the floor";
  }
  for (BodyId b : bricks) w.DestroyBody(b);
  bricks.clear();
  bricks.reserve(300);
  const uint64_t before = AllocationCount();
  drop();
  const uint64_t allocations = AllocationCount() - before;  // before any assertion allocates
  EXPECT_EQ(allocations, 0u);
}

TEST(SteadyBodies, ACharacterRunningThroughAFieldOfBricksAllocatesNothingOnceWarm) {
  if (!BulletMemory::Installed()) GTEST_SKIP() << "Bullet's blocks go to the heap under AddressSanitizer";
  PhysicsWorld w;
  AddFloor(w);
  for (int x = -6; x <= 6; ++x)
    for (int z = -6; z <= 6; ++z)
      AddBox(w, {static_cast<float>(x), 0.2f, static_cast<float>(z)}, {0.5f, 0.4f, 0.5f}, BodyMotion::Static,
             (x + z) % 3 != 0);  // triggers to walk through, solids to slide along
  CapsuleMover m(w, CharacterSettings(), {0, 0.5f, 0});
  // Round a circle with gravity, as the game's player moves: a horizontal move, then a fall.
  auto run = [&](int steps, int from) {
    for (int i = from; i < from + steps; ++i) {
      const float a = 0.05f * static_cast<float>(i);
      m.Move({std::cos(a) * 0.12f, 0, std::sin(a) * 0.12f});
      m.Move({0, -0.2f, 0});
      w.Step(kStep);
    }
  };
  run(300, 0);
  const uint64_t before = AllocationCount();
  run(300, 300);
  const uint64_t allocations = AllocationCount() - before;  // before any assertion allocates
  EXPECT_EQ(allocations, 0u);
}
