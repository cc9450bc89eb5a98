#include <gtest/gtest.h>

#include <algorithm>

#include "BricksScene.h"
#include "platform/core/Random.h"

using namespace bricks_test;

namespace {

void ExpectColor(Color actual, Color expected) {
  EXPECT_NEAR(actual.r, expected.r, 1e-6f);
  EXPECT_NEAR(actual.g, expected.g, 1e-6f);
  EXPECT_NEAR(actual.b, expected.b, 1e-6f);
  EXPECT_NEAR(actual.a, expected.a, 1e-6f);
}

/// A palette service with a dealing order set by hand (red, blue, green, yellow palette).
struct Dealer {
  BricksScene s;
  Dealer(std::vector<int> order, Color player) {
    s.palette->materialPlayer = Material::Create("Player", player);
    s.Load({0, 0});
    s.colors->result.clear();
    for (int i : order) s.colors->result.push_back(s.palette->materials[static_cast<size_t>(i)]);
  }
  ColorsController& c() { return *s.colors; }
};

TEST(ColorsController, DealsSkippingThePlayerColourAndWrapsAround) {
  // Dealing order blue, green, red, yellow; the player is blue.
  Dealer d({1, 2, 0, 3}, kBlue);
  struct Step {
    bool isPlayer;
    Color color;
    int indexAfter;
  };
  const Step steps[] = {
      {false, kGreen, 2},
      {true, kBlue, 2},
      {false, kRed, 3},
      {false, kYellow, 4},
      // Past the end the order starts again, still skipping the player's colour.
      {false, kGreen, 6},
      {false, kRed, 7},
      {true, kBlue, 7},
      {false, kYellow, 8},
      {false, kGreen, 10},
  };
  for (const Step& st : steps) {
    ExpectColor(d.c().GetColor(st.isPlayer), st.color);
    EXPECT_EQ(d.c().index, st.indexAfter);
  }
}

TEST(ColorsController, APlayerColourOutsideThePaletteConsumesOnePositionPerCall) {
  Dealer d({3, 2, 1, 0}, kWhite);
  const Color expected[] = {kYellow, kGreen, kBlue, kRed, kYellow};
  for (int i = 0; i < 5; ++i) {
    ExpectColor(d.c().GetColor(false), expected[i]);
    EXPECT_EQ(d.c().index, i + 1);
  }
}

TEST(ColorsController, ShuffleIsASeededPermutationThatLeavesTheSharedGeneratorAlone) {
  BricksScene a(5), b(5);
  Random before = a.e.random;
  a.Load({0, 0});
  // Field of no cells: nothing else draws from the shared generator either.
  EXPECT_EQ(before.Value(), Random(a.e.random).Value());
  b.Load({0, 0});
  auto names = [](const std::vector<std::shared_ptr<Material>>& v) {
    std::vector<std::string> out;
    for (auto& m : v) out.push_back(m->name);
    return out;
  };
  ASSERT_EQ(a.colors->result.size(), 4u);
  EXPECT_EQ(names(a.colors->result), names(b.colors->result));
  auto sorted = [](std::vector<std::shared_ptr<Material>> v) {
    std::sort(v.begin(), v.end());
    return v;
  };
  EXPECT_EQ(sorted(a.colors->result), sorted(a.palette->materials));
  EXPECT_EQ(a.colors->index, 0);
  // The asset's own list keeps its order.
  EXPECT_EQ(a.palette->materials[0]->name, "Red");
  // Different seeds give different orders for most seeds; check a handful.
  int differing = 0;
  for (uint64_t seed = 100; seed < 110; ++seed) {
    ColorsController& c = *a.colors;
    auto first = c.result;
    c.Shuffle(seed);
    differing += c.result != first ? 1 : 0;
  }
  EXPECT_GT(differing, 0);
}

TEST(ColorsController, InstanceIsTheLastCreated) {
  BricksScene s;
  s.Load({0, 0});
  GameObject* second = s.e.CreateObject("Colors2");
  auto* c2 = second->AddComponent<ColorsController>();
  EXPECT_EQ(ColorsController::Instance.Get(), c2);
  EXPECT_EQ(s.colors->GetDefaultMaterial(), s.palette->defaultMaterial);
}

TEST(ColorsController, DimColourLowersTheValueWithoutClamping) {
  struct Case {
    Color in;
    Color dim;
  };
  const Case cases[] = {
      {{1, 0, 0, 0.5f}, {0.8f, 0, 0, 1}},              // alpha becomes 1
      {{0.5f, 0.5f, 0.5f, 1}, {0.3f, 0.3f, 0.3f, 1}},  // grey stays grey
      {{0.1f, 0.05f, 0, 1}, {-0.1f, -0.05f, 0, 1}},    // value 0.1: computed with -0.1, not 0
      {{0, 0, 0, 1}, {-0.2f, -0.2f, -0.2f, 1}},
  };
  for (const Case& c : cases) ExpectColor(ColorsController::DimColor(c.in), c.dim);
  auto m = Material::Create("m", kRed);
  ColorsController::WriteDimColor(m.get(), {0.1f, 0.05f, 0, 1});
  ExpectColor(m->GetColor("_ColorDim"), {-0.1f, -0.05f, 0, 1});
  ColorsController::WriteDimColor(nullptr, kRed);  // no material: nothing to write
}

TEST(ColorsInformation, RandomColourDrawsUniformlyFromTheSharedGenerator) {
  auto p = MakePalette();
  Random r(3), copy(3);
  for (int i = 0; i < 20; ++i)
    EXPECT_EQ(p->GetRandomColor(r), p->materials[static_cast<size_t>(copy.Range(0, 4))]);
  ColorsInformation empty;
  EXPECT_EQ(empty.GetRandomColor(r), nullptr);
}

TEST(ColorsInformation, LoadsThePaletteAsset) {
  AssetDatabase db;
  db.root = BRICKYARD_ASSETS_DIR;
  auto p = db.Load<ColorsInformation>("palettes/default.palette.json");
  ASSERT_EQ(p->materials.size(), 4u);
  ASSERT_TRUE(p->materialPlayer && p->defaultMaterial);
  // Four clearly distinct field colours, none of them the default colour; the player has one of them.
  for (size_t i = 0; i < 4; ++i) {
    ASSERT_TRUE(p->materials[i]);
    EXPECT_FALSE(p->materials[i]->color == p->defaultMaterial->color);
    for (size_t j = i + 1; j < 4; ++j) {
      Color a = p->materials[i]->color, b = p->materials[j]->color;
      float d = (a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b);
      EXPECT_GT(d, 0.1f) << i << " and " << j;
    }
  }
  EXPECT_TRUE(std::any_of(p->materials.begin(), p->materials.end(),
                          [&](auto& m) { return m->color == p->materialPlayer->color; }));
  EXPECT_EQ(p->Colors.size(), 4u);
}

}  // namespace
