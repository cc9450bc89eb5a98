/*
 * Checks how SlicerPlanted lays out rows of slices along x, y and z. SlicerScene builds a slicer
 * with the settings of the test, and the slices appear only when the engine steps, so a test steps
 * first and then compares positions. The slices are children of the slicer and stay until Clear,
 * after which the next step lays them out again.
 */
#include <gtest/gtest.h>

#include "game/building/SlicerPlanted.h"
#include "platform/core/Engine.h"
#include "platform/core/Template.h"
#include "platform/core/Transform.h"

namespace {

struct SlicerScene {
  Engine e;
  SlicerPlanted* slicer = nullptr;
  explicit SlicerScene(void (*setUp)(SlicerPlanted&), Vector3 at = {}) {
    e.LoadSceneBuiltBy("Test", [&](Engine& en) {
      GameObject* o = en.CreateObject("Slicer");
      o->transform->SetPosition(at);
      slicer = o->AddComponent<SlicerPlanted>();
      // A template with nothing but a name is enough, since only the transforms of the slices are
      // checked.
      slicer->prefabSlice = Template::FromJson({{"name", "Slice"}});
      setUp(*slicer);
    });
  }
  std::vector<Vector3> Positions() const {
    std::vector<Vector3> out;
    for (auto& s : slicer->slices) out.push_back(s->transform->GetPosition());
    return out;
  }
};

void ExpectPositions(const std::vector<Vector3>& got, const std::vector<Vector3>& want) {
  // Stops this helper on a size mismatch, so the loop can't index past the shorter list.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(Vector3::ApproxEqual(got[i], want[i])) << "slice " << i;
}

}  // namespace

TEST(Slicer, XRowLiesAlongXTurnedSoItsUpPointsToMinusX) {
  SlicerScene s([](SlicerPlanted& p) {
    p.isX = true;
    p.countSliceX = 3;
    p.offsetX = 2;
  });
  EXPECT_TRUE(s.slicer->slices.empty()) << "nothing before the first frame";
  s.e.Step();
  ExpectPositions(s.Positions(), {{0, 0, 0}, {2, 0, 0}, {4, 0, 0}});
  for (auto& slice : s.slicer->slices) {
    EXPECT_EQ(slice->transform->GetParent(), s.slicer->transform);
    EXPECT_TRUE(Vector3::ApproxEqual(slice->transform->Up(), {-1, 0, 0}, 1e-4f));
  }
}

TEST(Slicer, ZRowStartsThreeAlongXAndThreeBack) {
  SlicerScene s([](SlicerPlanted& p) {
    p.isZ = true;
    p.countSliceZ = 2;
    p.offsetZ = 1.5f;
  });
  s.e.Step();
  // The row starts at z -3 and steps by 1.5, giving -3 and -1.5.
  ExpectPositions(s.Positions(), {{3, 0, -3}, {3, 0, -1.5f}});
  for (auto& slice : s.slicer->slices)
    EXPECT_TRUE(Vector3::ApproxEqual(slice->transform->Up(), {0, 0, 1}, 1e-4f));
}

TEST(Slicer, RowsComeInXYZOrderFromTheSlicerPosition) {
  SlicerScene s(
      [](SlicerPlanted& p) {
        p.isX = p.isY = p.isZ = true;
        p.countSliceX = 1;
        p.countSliceY = 2;
        p.offsetY = 0.5f;
        p.countSliceZ = 1;
        p.offsetZ = 4;
      },
      {10, 1, 10});
  s.e.Step();
  // The x row starts at the slicer itself; the y row starts 3 further along x, at 13, and climbs
  // by 0.5; the z row starts at 13 and 10 - 3 = 7.
  ExpectPositions(s.Positions(), {{10, 1, 10}, {13, 1, 10}, {13, 1.5f, 10}, {13, 1, 7}});
}

TEST(Slicer, OffRowsAndNonPositiveCountsCreateNothing) {
  SlicerScene s([](SlicerPlanted& p) {
    p.countSliceX = 3;  // flag off
    p.isY = true;
    p.countSliceY = 0;
    p.isZ = true;
    p.countSliceZ = -2;
  });
  // Counted after loading, so the slicer itself is included and any object made by the run would
  // show.
  size_t before = s.e.Objects().size();
  s.e.Simulate(0.1f);
  EXPECT_TRUE(s.slicer->slices.empty());
  EXPECT_EQ(s.e.Objects().size(), before);
}

TEST(Slicer, ClearDestroysAtOnceAndTheNextFrameLaysOutTheCurrentSettings) {
  SlicerScene s([](SlicerPlanted& p) {
    p.isX = true;
    p.countSliceX = 2;
    p.offsetX = 1;
  });
  s.e.Step();
  // A copy is needed because Clear empties the slicer's own list.
  std::vector<Ref<GameObject>> old = s.slicer->slices;
  s.e.Step();
  EXPECT_EQ(s.slicer->slices.size(), 2u) << "a laid-out slicer does nothing more";
  s.slicer->countSliceX = 3;
  s.slicer->Clear();
  EXPECT_TRUE(s.slicer->slices.empty());
  for (auto& r : old) EXPECT_FALSE(r) << "destroyed immediately, not at the end of the frame";
  // The child count is read before another step, so the slices must already be detached from the
  // slicer.
  EXPECT_EQ(s.slicer->transform->ChildCount(), 0);
  s.e.Step();
  ExpectPositions(s.Positions(), {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
}

TEST(Slicer, MovingTheSlicerCarriesItsSlices) {
  SlicerScene s([](SlicerPlanted& p) {
    p.isY = true;
    // One slice sits at the start of its row, so offsetY plays no part.
    p.countSliceY = 1;
  });
  s.e.Step();
  s.slicer->transform->SetPosition({0, 0, 5});
  // The slice stood at (3, 0, 0) and follows the move of 5 along z without another step.
  ExpectPositions(s.Positions(), {{3, 0, 5}});
}
