/*
 * Checks how a field lays out its grid, shares the palette's colours over the cells, refills them,
 * picks random points and gives bricks away. A BricksScene loads one field of a chosen size, and
 * the tests then call the field directly and read its cells and owed counts through the scene's
 * helpers. A seeded generator makes layouts repeatable. Several tests copy that generator before a
 * call and compare the next values afterwards, which shows how many draws the call made.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <set>
#include <tuple>

#include "BricksScene.h"

using namespace bricks_test;

namespace {

// One field size with the grid it must give. The stored size drops by 1 unless it divides by 2, so
// 9 becomes 8 and 10.5 becomes 9.5. Cells start at minus half the stored size, cut to a whole
// number, and stand 2 apart. The quota is the cell count divided by 4, rounded up: 25 cells give
// 7, 12 give 3.
struct FieldCase {
  Vector2 size;
  Vector2 stored;
  std::vector<int> columns;
  std::vector<int> rows;
  int quota;
  // GoogleTest finds this by argument lookup and prints the size for a failing case instead of its
  // raw bytes.
  friend void PrintTo(const FieldCase& c, std::ostream* os) {
    *os << "size (" << c.size.x << ", " << c.size.y << ")";
  }
};

class FieldLayout : public ::testing::TestWithParam<FieldCase> {};

TEST_P(FieldLayout, GridQuotasAndBricks) {
  const FieldCase& c = GetParam();
  BricksScene s;
  s.Load(c.size, {100, 0, 50});
  BricksField& f = *s.field;
  EXPECT_EQ(BricksField::Instance.Get(), &f);
  EXPECT_EQ(f._size.x, c.stored.x);
  EXPECT_EQ(f._size.y, c.stored.y);

  // Cells in lay-out order: columns ascending, rows ascending within a column.
  ASSERT_EQ(f.itemBricks.size(), c.columns.size() * c.rows.size());
  // Runs on across both loops, so the test fixes the order of the list as well as its contents.
  size_t i = 0;
  for (int x : c.columns)
    for (int z : c.rows) {
      const ItemBrick& cell = f.itemBricks[i++];
      EXPECT_EQ(cell.pos, Vector3(static_cast<float>(x), 0, static_cast<float>(z)));
      // Asserted, not expected, because the lines below dereference the brick.
      ASSERT_TRUE(cell.brick);
      EXPECT_EQ(cell.brick->transform->GetParent(), f.transform);
      // World position is the field's position plus the cell's offset: the cell at (-5, -5) of the
      // first case holds a brick at (95, 0, 45).
      EXPECT_TRUE(
          Vector3::ApproxEqual(cell.brick->transform->GetPosition(), Vector3(100.0f + x, 0, 50.0f + z)));
      EXPECT_TRUE(cell.brick->OnPickUp.Contains(&f, &BricksField::PickUpBrick));
      EXPECT_TRUE(cell.brick->GetMaterial() && cell.brick->GetMaterial()->color == cell.brick->Color());
    }

  // Four quotas in palette order; what was placed plus what is still owed is the quota.
  ASSERT_EQ(f.colorBricks.size(), 4u);
  int owed = 0;
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(f.colorBricks[k].material, s.palette->materials[k]);
    // The share of each colour is random on an uneven grid, so only the sum of placed and owed is
    // fixed.
    const int placed = s.FieldCount(s.palette->materials[k]->color);
    EXPECT_EQ(placed + f.colorBricks[k].countColor, c.quota) << "colour " << k;
    owed += f.colorBricks[k].countColor;
  }
  // With 25 cells and four quotas of 7, 28 - 25 = 3 bricks stay owed over all colours together.
  EXPECT_EQ(owed, 4 * c.quota - static_cast<int>(f.itemBricks.size()));
}

INSTANTIATE_TEST_SUITE_P(Sizes, FieldLayout,
                         ::testing::Values(
                             // The grid runs from -5 to 3: not centred on the field.
                             FieldCase{{10, 10}, {10, 10}, {-5, -3, -1, 1, 3}, {-5, -3, -1, 1, 3}, 7},
                             FieldCase{{9, 7}, {8, 6}, {-4, -2, 0, 2}, {-3, -1, 1}, 3},
                             FieldCase{{1, 10}, {0, 10}, {}, {-5, -3, -1, 1, 3}, 0},
                             FieldCase{{10.5f, 2}, {9.5f, 2}, {-4, -2, 0, 2}, {-1}, 1}));

TEST(BricksField, ASizeOutOfRangeIsHeldToTheLargestFieldAndLogged) {
  struct Case {
    Vector2 size, stored;
    size_t cells;
  };
  // The limit holds for the size of either sign: 1e9 becomes 256 and gives 128 columns, while
  // -1e30 becomes -256 and gives none. NaN is stored as 0.
  for (const Case& c : {Case{{1e9f, 4}, {256, 4}, 128 * 2}, Case{{-1e30f, NAN}, {-256, 0}, 0}}) {
    LogCapture log;
    BricksScene s;
    s.Load(c.size);
    EXPECT_EQ(s.field->_size.x, c.stored.x);
    EXPECT_EQ(s.field->_size.y, c.stored.y);
    EXPECT_EQ(s.field->itemBricks.size(), c.cells);
    EXPECT_TRUE(log.Contains("BricksField: _size")) << c.size.x;
  }
}

// Twelve cells divide evenly by four colours, so here the split is exact whatever the seed.
TEST(BricksField, EvenQuotasLeaveNothingOwed) {
  BricksScene s;
  s.Load({9, 7});
  for (Color c : {kRed, kBlue, kGreen, kYellow}) {
    EXPECT_EQ(s.FieldCount(c), 3);
    EXPECT_EQ(s.Quota(c), 0);
  }
}

TEST(BricksField, SeededLayoutsRepeat) {
  // Builds a fresh scene for each call, so that no generator state carries over from one layout to
  // the next.
  auto colours = [](uint64_t seed) {
    BricksScene s(seed);
    s.Load({10, 10});
    std::vector<std::string> out;
    for (auto& cell : s.field->itemBricks) out.push_back(cell.brick->GetMaterial()->name);
    return out;
  };
  EXPECT_EQ(colours(11), colours(11));
  EXPECT_NE(colours(11), colours(12));
}

// Respawn: N = owed + delivered; ceil(N / 2) placed, floor(N / 2) stays owed.
struct RespawnCase {
  int owed;
  int delivered;
  int placed;
  int owedAfter;
};

class Respawn : public ::testing::TestWithParam<RespawnCase> {};

TEST_P(Respawn, PlacesHalfOfWhatIsOwed) {
  const RespawnCase& c = GetParam();
  BricksScene s;
  s.Load({9, 7});
  // Clears the 12 cells first, so that the number placed is limited by the halving and not by a
  // lack of room.
  s.EmptyField();
  s.SetQuota(kRed, c.owed);
  s.field->Respawn(kRed, c.delivered);
  EXPECT_EQ(s.FieldCount(kRed), c.placed);
  EXPECT_EQ(s.Quota(kRed), c.owedAfter);
  for (Color other : {kBlue, kGreen, kYellow}) EXPECT_EQ(s.FieldCount(other), 0);
}

// With 2 owed and 1 delivered, N is 3: two are placed and one stays owed. The last case is the
// exception to the halving: a delivery of 0 places nothing and leaves all 3 owed.
INSTANTIATE_TEST_SUITE_P(Examples, Respawn,
                         ::testing::Values(RespawnCase{0, 5, 3, 2}, RespawnCase{2, 1, 2, 1},
                                           RespawnCase{0, 4, 2, 2}, RespawnCase{0, 1, 1, 0},
                                           RespawnCase{3, 0, 0, 3}));

TEST(BricksField, RespawnedBricksTakeTheirCellWithColourAndListener) {
  BricksScene s;
  s.Load({9, 7}, {10, 0, 0});
  s.EmptyField();
  s.e.Step();  // the destroyed bricks go
  // Nothing is owed on this even grid, so six delivered bricks put three back.
  s.field->Respawn(kGreen, 6);
  ASSERT_EQ(s.FieldCount(kGreen), 3);
  for (const ItemBrick& cell : s.field->itemBricks) {
    if (!cell.brick) continue;
    EXPECT_EQ(cell.brick->GetMaterial(), s.palette->materials[2]);
    EXPECT_TRUE(cell.brick->OnPickUp.Contains(s.field, &BricksField::PickUpBrick));
    EXPECT_EQ(cell.brick->transform->GetParent(), s.field->transform);
    EXPECT_TRUE(Vector3::ApproxEqual(cell.brick->transform->GetLocalPosition(), cell.pos));
  }
}

TEST(BricksField, RespawnOfAnUnknownColourChangesNothing) {
  BricksScene s;
  s.Load({9, 7});
  s.EmptyField();
  // A copy, so drawing from it later does not move the scene's generator. Equal next values mean
  // that neither call made a draw.
  Random before = s.e.random;
  s.field->Respawn(kWhite, 4);
  s.field->Respawn(kGrey, 4);
  EXPECT_EQ(s.FullCells(), 0);
  for (Color c : {kRed, kBlue, kGreen, kYellow}) EXPECT_EQ(s.Quota(c), 0);
  EXPECT_EQ(before.Value(), s.e.random.Value());
}

TEST(BricksField, RespawnStopsWhenNoCellIsEmpty) {
  BricksScene s;
  s.Load({9, 7});
  // Full field: nothing can be placed, everything stays owed.
  s.field->Respawn(kRed, 4);
  // N is 4 and two bricks are due, but a brick that finds no cell goes back to the owed count.
  EXPECT_EQ(s.FieldCount(kRed), 3);
  EXPECT_EQ(s.Quota(kRed), 4);
  // One free cell: one brick placed, the rest owed.
  Brick* blue = s.FieldBrick(kBlue);
  s.e.Destroy(blue->gameObject);
  // Destroy leaves the brick in place until the frame ends, so its cell is emptied by hand.
  for (ItemBrick& cell : s.field->itemBricks)
    if (cell.brick.Get() == blue) cell.brick.Reset();
  s.field->Respawn(kRed, 1);
  EXPECT_EQ(s.FieldCount(kRed), 4);
  // N is 4 + 1 = 5 and three are due; the single free cell takes one, which leaves 4.
  EXPECT_EQ(s.Quota(kRed), 4);
}

TEST(BricksField, DestroyBrickColorEmptiesOnlyThatColour) {
  BricksScene s;
  s.Load({10, 10});
  const int quotaRed = s.Quota(kRed);
  const int blue = s.FieldCount(kBlue);
  const int red = s.FieldCount(kRed);
  ASSERT_GT(red, 0);
  s.field->DestroyBrickColor(kRed);
  EXPECT_EQ(s.FieldCount(kRed), 0);
  EXPECT_EQ(s.FieldCount(kBlue), blue);
  EXPECT_EQ(s.FullCells(), 25 - red);
  // Destroyed bricks are not added to what the colour is owed.
  EXPECT_EQ(s.Quota(kRed), quotaRed);
  // The destroyed bricks can still be found in the scene until this frame has run.
  s.e.Step();
  EXPECT_EQ(s.e.FindObjectsOfType<Brick>().size(), static_cast<size_t>(25 - red));
  // The freed cells take refills of another colour.
  s.field->Respawn(kBlue, 2 * red);
  EXPECT_EQ(s.FullCells(), 25);
}

TEST(BricksField, GetPointOnAFullFieldIsABrickWhateverTheColour) {
  BricksScene s;
  s.Load({10, 10}, {3, 0, 4});
  // Holds exact float positions, so GetPoint has to return a brick's position unchanged, not a
  // nearby point.
  std::set<std::tuple<float, float, float>> bricks;
  for (auto& cell : s.field->itemBricks) {
    Vector3 p = cell.brick->transform->GetPosition();
    bricks.insert({p.x, p.y, p.z});
  }
  // White and grey have no quota in this field and still get a point.
  for (Color c : {kWhite, kRed, kGrey}) {
    Random before = s.e.random;
    Vector3 p = s.field->GetPoint(c);
    EXPECT_TRUE(bricks.count({p.x, p.y, p.z}));
    before.Range(0, 25);  // exactly one draw on a full field
    EXPECT_EQ(before.Value(), Random(s.e.random).Value());
  }
}

TEST(BricksField, GetPointGivesZeroAfterFourEmptyDraws) {
  BricksScene s;
  s.Load({10, 10}, {3, 0, 4});
  s.EmptyField();
  Random before = s.e.random;
  EXPECT_EQ(s.field->GetPoint(kRed), Vector3::Zero());
  // Replays the four draws on the copy; one draw more or less would make the next values differ.
  for (int i = 0; i < 4; ++i) before.Range(0, 25);
  EXPECT_EQ(before.Value(), s.e.random.Value());
}

TEST(BricksField, GetPointOnAFieldWithoutCellsDrawsNothing) {
  BricksScene s;
  s.Load({1, 10}, {3, 0, 4});
  Random before = s.e.random;
  EXPECT_EQ(s.field->GetPoint(kWhite), Vector3::Zero());
  EXPECT_EQ(before.Value(), s.e.random.Value());
}

TEST(BricksField, PickUpBrickHandsTheBrickOverAndFreesItsCell) {
  BricksScene s;
  s.Load({9, 7});
  PlayerInventory* red = s.AddCharacter({"Red", kRed, 1, {20, 0, 0}});
  s.e.Step();
  Brick* b = s.FieldBrick(kRed);
  s.field->PickUpBrick(b, red);
  // With its listener gone, a carried brick no longer reports contacts to the field.
  EXPECT_FALSE(b->OnPickUp.HasListeners());
  ASSERT_EQ(red->_bricks.size(), 1u);
  EXPECT_EQ(red->_bricks[0].Get(), b);
  EXPECT_EQ(s.FieldCount(kRed), 2);
  EXPECT_EQ(s.FullCells(), 11);
  // A brick that belongs to no cell changes nothing in the field.
  Brick* loose = red->RemoveBrick();
  s.field->PickUpBrick(loose, red);
  EXPECT_EQ(s.FullCells(), 11);
}

}  // namespace
