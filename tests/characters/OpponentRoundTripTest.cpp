#include <gtest/gtest.h>

#include <algorithm>

#include "CharactersArena.h"
#include "game/building/Build.h"

using namespace characters_test;

// One opponent on a small field: it walks the navigation mesh into its own bricks (real trigger
// contacts), heads home when the coin toss says so, walks into its build site's trigger and is
// credited on the scoreboard.
TEST(OpponentRoundTrip, CollectsDeliversToItsSiteAndIsCredited) {
  Arena arena(5);
  arena.fieldSize = {10, 10};
  arena.fieldPosition = {0, 0, 0};
  arena.brickTemplate = arena.e.assets.LoadTemplate("templates/brick.tpl.json");
  // Every field brick is the opponent's: goals are only drawn from the field, bricks are taken by
  // walking over them, so a dense field keeps the test short.
  const auto red = Material::Create("Red", kRed);
  arena.palette->materials = {red, red, red, red};
  arena.palette->Colors = {kRed, kRed, kRed, kRed};
  arena.siteTemplate = Arena::MakeSiteTemplate(60);
  EnemyController* enemy = nullptr;
  arena.Load({{kBlue, {-12, 0, 12}}, {kRed, {12, 0, 12}}}, [&](Engine&) {
    arena.AddPlayer({-12, 0, -12}, kBlue);  // stands still: play needs the player's character
    enemy = arena.AddEnemy("Enemy", kRed, 1, {8, 0, -10});
  });
  PlayerInventory* inv = enemy->GetComponent<PlayerInventory>();
  arena.e.Step();
  ASSERT_EQ(arena.level->builds.size(), 2u);
  Build* site = arena.level->builds[1].Get();
  ASSERT_TRUE(site->CheckColor(kRed));
  ASSERT_EQ(arena.board->countBlocksInRound, 30);
  arena.ui->isStart = true;

  size_t mostCarried = 0;
  for (int i = 0; i < 60 * 90 && inv->countBricks == 0; ++i) {
    arena.e.Step();
    mostCarried = std::max(mostCarried, inv->_bricks.size());
  }
  EXPECT_GE(mostCarried, 2u) << "collected on the way";
  ASSERT_GT(inv->countBricks, 0) << "never delivered";
  arena.e.Simulate(1.0f);  // the bricks fly into their slots
  EXPECT_EQ(inv->numBuildBlock, inv->countBricks);
  EXPECT_EQ(site->indexBrick, inv->countBricks);
  EXPECT_GT(arena.board->scores[1], 0);
  EXPECT_LT(Vector3::Distance(enemy->transform->GetPosition(), site->transform->GetPosition()), 8.0f);
}
