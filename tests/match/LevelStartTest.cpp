/*
 * Starts matches in scenes built by MatchScene and checks what the start of a level places,
 * reports and stores. Start() loads the scene and runs one frame, after which the tests read the
 * placed sites, the level_start report and the values kept through Data_LoaderController. That
 * store outlives a scene load, so a test steers a start by writing "indexBuild" beforehand, or
 * follows the values over several starts of one scene. Loading again after a win moves on to the
 * next template, and after a loss it repeats the same one.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "match/MatchScene.h"
#include "platform/storage/PreferenceStore.h"
#include "storage/TestDirectory.h"

using namespace match_test;

namespace {

std::string PlacedTemplate(const MatchScene& s) {
  return s.level->builds.empty() || !s.level->builds[0] ? "<none>" : s.level->builds[0]->gameObject->name;
}

MatchOptions ThreeTemplates() {
  MatchOptions o;
  o.templates = 3;
  return o;
}

}  // namespace

class LevelStartTest : public MatchTest {};

TEST_F(LevelStartTest, FirstLevelOnAFreshStoreCountsReportsAndStores) {
  TestDirectory dir;
  std::string error;
  std::unique_ptr<PreferenceStore> store = PreferenceStore::Open(dir.Path(), error);
  ASSERT_TRUE(store) << error;
  // The store has to be attached before Init() and before the scene starts, because the start
  // already writes its counters.
  Data_LoaderController::Attach(store.get());
  Data_LoaderController::Init();

  MatchScene s;
  s.Start();
  // The integers sit in one string as key&value pairs joined by "|". "levelCount" comes first
  // because the level controller writes before the screens do. "indexBuild" is absent, as no level
  // has been won yet.
  EXPECT_EQ(store->GetString(Data_LoaderController::kEntryName),
            R"({"s":"","i":"levelCount&1|level&1","f":""})");
  EXPECT_EQ(s.level->levelCount, 1);
  EXPECT_EQ(s.level->indexBuild, 1);
  EXPECT_EQ(PlacedTemplate(s), "Site0");
  EXPECT_EQ(s.levelBanner->text, "LEVEL 1");

  auto starts = s.analytics.Named("level_start");
  ASSERT_EQ(starts.size(), 1u);
  const auto& e = starts[0];
  EXPECT_EQ(e.Int("level_number"), 1);
  EXPECT_EQ(e.Text("level_name"), "level 1");
  EXPECT_EQ(e.Int("level_count"), 1);
  EXPECT_EQ(e.Text("level_diff"), "easy");
  EXPECT_EQ(e.Int("level_loop"), 0);
  EXPECT_EQ(std::get<bool>(*e.params.Find("level_random")), false);
  EXPECT_EQ(e.Text("level_type"), "normal");
  EXPECT_EQ(e.Text("game_mode"), "classic");
  // The store is a local of this test and is gone by the time TearDown runs, so it is detached
  // here while it still exists.
  Data_LoaderController::Attach(nullptr);
}

// A stored index within the list is used as it is, and the reported number is one higher: 1 places
// Site1 and reports 2. Anything past the end restarts at Site0. The 7 tells this apart from a
// remainder, since 7 % 3 would give Site1.
TEST_F(LevelStartTest, StoredIndexChoosesTheTemplateAndWrapsOnlyPastTheEnd) {
  struct Case {
    int stored;  // -1: no entry
    const char* placed;
    int reported;
  } cases[] = {{-1, "Site0", 1}, {1, "Site1", 2}, {2, "Site2", 3}, {3, "Site0", 1}, {7, "Site0", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    Data_LoaderController::Attach(nullptr);
    // Written before the scene exists, because the first frame reads it when it picks the
    // template.
    if (c.stored >= 0) Data_LoaderController::SetInt("indexBuild", c.stored);
    MatchScene s(ThreeTemplates());
    s.Start();
    EXPECT_EQ(PlacedTemplate(s), c.placed);
    EXPECT_EQ(s.level->indexBuild, c.reported);
    auto starts = s.analytics.Named("level_start");
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].Int("level_number"), c.reported);
    EXPECT_EQ(starts[0].Text("level_name"), "level " + std::to_string(c.reported));
    // Placing the sites stores nothing; only a won level does.
    EXPECT_EQ(Data_LoaderController::HasKey("indexBuild"), c.stored >= 0);
    if (c.stored >= 0) {
      EXPECT_EQ(Data_LoaderController::GetInt("indexBuild"), c.stored);
    }
  }
}

// After three wins the stored index is 3, one past the last template. The fourth start therefore
// places Site0 again and its win stores 1.
TEST_F(LevelStartTest, FourWinsInARowCycleTheTemplates) {
  MatchScene s(ThreeTemplates());
  const char* placed[] = {"Site0", "Site1", "Site2", "Site0"};
  const int stored[] = {1, 2, 3, 1};
  for (int level = 0; level < 4; ++level) {
    SCOPED_TRACE(level);
    s.Start();
    EXPECT_EQ(PlacedTemplate(s), placed[level]);
    EXPECT_EQ(s.level->levelCount, level + 1);
    // No frame is run before the checks below, so Win() must store its results before its first
    // wait.
    s.Player()->StartCoroutine(s.ui->Win());
    EXPECT_EQ(Data_LoaderController::GetInt("indexBuild"), stored[level]);
    EXPECT_EQ(Data_LoaderController::GetInt("level"), level + 2);
  }
  EXPECT_EQ(Data_LoaderController::GetInt("levelCount"), 4);
}

// The start itself raises "levelCount", while "level" and "indexBuild" move on with a win. Three
// losses thus give counts 1, 2 and 3 on Site0.
TEST_F(LevelStartTest, LostLevelReplaysTheTemplateAndStillCountsTheStart) {
  MatchScene s(ThreeTemplates());
  for (int load = 1; load <= 3; ++load) {
    SCOPED_TRACE(load);
    s.Start();
    EXPECT_EQ(PlacedTemplate(s), "Site0");
    EXPECT_EQ(s.level->levelCount, load);
    EXPECT_EQ(Data_LoaderController::GetInt("levelCount"), load);
    s.level->StartCoroutine(s.ui->Lose());
    EXPECT_FALSE(Data_LoaderController::HasKey("indexBuild"));
    EXPECT_EQ(Data_LoaderController::GetInt("level"), 1);
  }
}

TEST_F(LevelStartTest, EveryPlotGetsASiteOfItsColourInPlotOrder) {
  MatchScene s;
  // Load() without the first frame leaves time to turn the spawn points before the sites are
  // placed.
  s.Load();
  // The spawn points are turned; the sites keep the template's own rotation.
  for (const Platform& plot : s.level->platforms) plot.spawnPoint->transform->SetLocalEulerAngles({0, 45, 0});
  s.e.Step();
  ASSERT_EQ(s.level->builds.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const Platform& plot = s.level->platforms[i];
    Build* site = s.level->builds[i].Get();
    ASSERT_NE(site, nullptr);
    EXPECT_EQ(site->_color, plot.materialPlayer->color);
    EXPECT_TRUE(
        Vector3::ApproxEqual(site->transform->GetPosition(), plot.spawnPoint->transform->GetPosition()));
    EXPECT_TRUE(Vector3::ApproxEqual(site->transform->GetEulerAngles(), Vector3::Zero(), 1e-3f));
    EXPECT_EQ(site->transform->GetParent(), nullptr);
  }
  // The block count is that of one site, not the 80 of all four.
  EXPECT_EQ(s.board->countBlocksInBuild(), 20);
  EXPECT_EQ(s.level->countEndPlayer, 1);
  // Every character is in the match, in creation order.
  EXPECT_EQ(s.PlayersLeft(), (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(LevelStartTest, PositionOfAColoursPlotIsTheFirstMatchOrZero) {
  MatchOptions o;
  o.characters = {{"Blue", kBlue, 0}, {"Red", kRed, 1}, {"Blue2", kBlue, 2}};
  MatchScene s(o);
  s.Start();
  const Vector3 first = s.level->platforms[0].spawnPoint->transform->GetPosition();
  const Vector3 second = s.level->platforms[1].spawnPoint->transform->GetPosition();
  // Zero is also the answer for "no such plot", so the first plot must lie elsewhere for the cases
  // to tell a match from a miss.
  ASSERT_FALSE(Vector3::ApproxEqual(first, Vector3::Zero()));
  struct Case {
    const char* name;
    Color color;
    Vector3 expected;
  } cases[] = {
      {"duplicate colour: the first plot", kBlue, first},
      {"second plot", kRed, second},
      {"no plot of that colour", kGreen, Vector3::Zero()},
      {"close but not equal", {kRed.r + 0.01f, kRed.g, kRed.b, 1}, Vector3::Zero()},
  };
  for (const Case& c : cases)
    EXPECT_TRUE(Vector3::ApproxEqual(s.level->GetPosBuild(c.color), c.expected)) << c.name;
}
