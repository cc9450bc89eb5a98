// Tables addressed by body ids over many scenes: ids are never handed out twice, gone ids read as
// absent, and the table holds only the span of the ids still alive, not every id ever made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "WorldFixture.h"
#include "platform/physics/IdSlots.h"

namespace {

enum class ClearOrder { Oldest, Newest, Shuffled };

struct RoundsCase {
  const char* name;
  ClearOrder order;
  int perRound;  // ids alive at once in a round
  int gap;       // ids skipped between two stored ones (ids of bodies some other table holds)
};

TEST(IdSlots, RoundsOfIdsKeepTheTableToTheLiveSpan) {
  const RoundsCase cases[] = {
      {"oldest first", ClearOrder::Oldest, 300, 0},  {"newest first", ClearOrder::Newest, 300, 0},
      {"shuffled", ClearOrder::Shuffled, 300, 0},    {"shuffled with gaps", ClearOrder::Shuffled, 120, 3},
      {"a few per round", ClearOrder::Newest, 3, 1},
  };
  for (const RoundsCase& c : cases) {
    SCOPED_TRACE(c.name);
    IdSlots<uint32_t, const int*> table;
    std::mt19937 random(7);
    const int value = 0;
    std::set<uint32_t> everUsed;
    uint32_t next = 1, survivor = 0;
    size_t widestSpan = 0;
    for (int round = 0; round < 200; ++round) {
      std::vector<uint32_t> ids;
      for (int i = 0; i < c.perRound; ++i) {
        const uint32_t id = next;
        next += 1 + static_cast<uint32_t>(c.gap);
        table.At(id) = &value;
        ASSERT_TRUE(everUsed.insert(id).second);
        ids.push_back(id);
      }
      if (round == 10) survivor = ids.front();  // one id outlives the next 90 rounds
      if (c.order == ClearOrder::Newest) std::reverse(ids.begin(), ids.end());
      if (c.order == ClearOrder::Shuffled) std::shuffle(ids.begin(), ids.end(), random);
      for (uint32_t id : ids)
        if (id != survivor) table.Clear(id);
      if (round == 100) table.Clear(std::exchange(survivor, 0));

      if (survivor) {
        ASSERT_NE(table.Find(survivor), nullptr);
        EXPECT_EQ(*table.Find(survivor), &value);
      }
      for (uint32_t id : ids) {
        if (id == survivor) continue;
        EXPECT_TRUE(!table.Find(id) || !*table.Find(id)) << "id " << id;
      }
      EXPECT_EQ(table.Find(0), nullptr);
      EXPECT_EQ(table.Find(next + 5), nullptr);
      if (round > 100 || round < 10) widestSpan = std::max(widestSpan, table.Span());
    }
    // Without a survivor a round's ids are all forgotten by its end.
    EXPECT_LE(widestSpan, static_cast<size_t>(c.perRound * (c.gap + 1)));
  }
}

TEST(IdSlots, AppendHandsOutIdsInOrderAfterForgottenOnes) {
  IdSlots<uint32_t, std::unique_ptr<int>> table;
  for (uint32_t expected = 1; expected <= 1000; ++expected) {
    const uint32_t id = table.Append(std::make_unique<int>(static_cast<int>(expected)));
    ASSERT_EQ(id, expected);
    if (expected % 2 == 0) {  // clear the pair, the newer one first
      table.Clear(id);
      table.Clear(id - 1);
    }
  }
  EXPECT_EQ(table.NextId(), 1001u);
  EXPECT_EQ(table.Span(), 0u);
  // An id below the forgotten front can still be stored (and found) again.
  table.At(3) = std::make_unique<int>(3);
  ASSERT_NE(table.Find(3), nullptr);
  EXPECT_EQ(**table.Find(3), 3);
  EXPECT_EQ(table.Find(2), nullptr);
  EXPECT_EQ(table.NextId(), 1001u) << "no id is handed out twice";
}

// The world through scenes of bodies made and destroyed: every body keeps its own id, gone ones
// read as gone, and a body that outlives many scenes still answers for itself.
TEST(IdSlots, WorldBodiesOverManyScenesKeepTheirIdentity) {
  PhysicsWorld w;
  int tags[3] = {};
  BodyId floorOfFirstScene = kNoBody;
  std::set<BodyId> seen;
  for (int scene = 0; scene < 60; ++scene) {
    const BodyId floor = AddFloor(w);
    w.SetUserPointer(floor, &tags[0]);
    if (scene == 0) floorOfFirstScene = floor;
    std::vector<BodyId> bricks;
    for (int i = 0; i < 40; ++i) {
      bricks.push_back(AddBox(w, {static_cast<float>(i % 8), 2.0f + static_cast<float>(i / 8), 5},
                              {0.6f, 0.3f, 0.3f}, BodyMotion::Kinematic, true));
      w.SetUserPointer(bricks.back(), &tags[1]);
    }
    const BodyId falling = AddBox(w, {0, 1, -5}, {1, 1, 1}, BodyMotion::Dynamic);
    w.SetUserPointer(falling, &tags[2]);
    for (BodyId id : bricks) ASSERT_TRUE(seen.insert(id).second);
    ASSERT_TRUE(seen.insert(falling).second);

    EventLog log;
    log.Step(w, 40);
    EXPECT_EQ(log.CountAny(floor, falling), 1) << "the box lands on this scene's floor";
    EXPECT_EQ(w.GetUserPointer(falling), &tags[2]);
    EXPECT_EQ(w.GetUserPointer(bricks[17]), &tags[1]);

    for (BodyId id : bricks) w.DestroyBody(id);
    w.DestroyBody(falling);
    if (scene != 0) w.DestroyBody(floor);
    if (scene == 30) w.DestroyBody(floorOfFirstScene);

    for (BodyId id : bricks) {
      EXPECT_EQ(w.GetUserPointer(id), nullptr);
    }
    if (scene < 30) {
      EXPECT_EQ(w.GetUserPointer(floorOfFirstScene), &tags[0]) << "scene " << scene;
      EXPECT_NEAR(w.GetPosition(floorOfFirstScene).y, -0.5f, 1e-6f);
    } else {
      EXPECT_EQ(w.GetUserPointer(floorOfFirstScene), nullptr);
    }
    EXPECT_EQ(w.BodyCount(), scene < 30 ? 1 : 0);
  }
}

}  // namespace
