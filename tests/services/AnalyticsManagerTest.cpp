/*
 * Drives the analytics manager inside a small engine scene and checks what reaches a recorder that
 * stands in for both analytics SDKs. The fixture builds the scene, which wakes the manager, then
 * empties the recorder so a test sees just its own reports. Each report call becomes a named event
 * with ordered, typed parameters, and the tests compare those events and the call order shared by
 * the two SDKs. The last test loads a second scene to check how the single shared manager deals
 * with a copy of itself.
 */
#include <gtest/gtest.h>

#include "game/services/AnalyticsManager.h"
#include "platform/core/Engine.h"
#include "services/RecordingAnalytics.h"

namespace {

class AnalyticsManagerTest : public ::testing::Test {
 protected:
  AnalyticsManagerTest() {
    // Loading wakes the manager, which initializes the SDK. Clear then drops that call from the
    // log but leaves initializeCalls at 1, which the scene-reload test counts on.
    engine.LoadSceneBuiltBy("Level1",
                            [](Engine& e) { e.CreateObject("Analytics")->AddComponent<AnalyticsManager>(); });
    analytics.Clear();
  }
  AnalyticsManager& Manager() { return *AnalyticsManager::Instance.Get(); }

  // Must stay declared before the engine: its constructor installs it as the shared SDK instances,
  // so they are in place when the scene wakes the manager. Members are destroyed in reverse order,
  // so the engine also goes first.
  RecordingAnalytics analytics;
  Engine engine;
};

}  // namespace

TEST_F(AnalyticsManagerTest, EveryEventHasItsKeysInOrderWithTheirTypes) {
  // The ninth argument, "replay_game", has no key in the expected event: nine arguments give eight
  // parameters. The finish report likewise leaves out its last one, "new_game", while the ads
  // watch report does send it, as "start_type".
  Manager().SendLevelStart(3, "level 3", 7, "easy", 0, false, "normal", "classic", "replay_game");
  Manager().SendLevelFinish(3, "level 3", 7, "easy", 0, false, "normal", "classic", "win", 42, 100, 0,
                            "new_game");
  Manager().SendAdsAvailable("interstitial", "after_level", "success", "1");
  Manager().SendAdsStart("rewarded", "", "not_available", "0");
  Manager().SendAdsWatch("banner", "start_scene", "watched", "1", 2, "Level1", 2, "easy", 1, false, "normal",
                         "new_game");
  Manager().SendSkinUnlock("hat", "cap", "rare", "coins");

  struct Expected {
    const char* name;
    std::vector<std::string> keys;
    const char* types;
  } expected[] = {
      {"level_start",
       {"level_number", "level_name", "level_count", "level_diff", "level_loop", "level_random", "level_type",
        "game_mode"},
       "isisibss"},
      {"level_finish",
       {"level_number", "level_name", "level_count", "level_diff", "level_loop", "level_random", "level_type",
        "game_mode", "result", "time", "progress", "continue"},
       "isisibsssiii"},
      {"video_ads_available", {"ad_type", "placement", "result", "connection"}, "ssss"},
      {"video_ads_started", {"ad_type", "placement", "result", "connection"}, "ssss"},
      {"video_ads_watch",
       {"ad_type", "placement", "result", "connection", "level_number", "level_name", "level_count",
        "level_diff", "level_loop", "level_random", "level_type", "start_type"},
       "ssssisisibss"},
      {"skin_unlock", {"skin_type", "skin_name", "skin_rarity", "unlock_type"}, "ssss"},
  };
  // Stops the test on a wrong count, because the loop and the checks after it index the recorded
  // events directly.
  ASSERT_EQ(analytics.events.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const auto& e = analytics.events[i];
    EXPECT_EQ(e.name, expected[i].name);
    EXPECT_EQ(e.Keys(), expected[i].keys) << e.name;
    EXPECT_EQ(e.Types(), expected[i].types) << e.name;
  }
  // Values arrive as given: integers as integers, the boolean false, empty text kept.
  const auto& finish = analytics.events[1];
  // Int gives -999999 for a missing key or a value of another type, so a match proves the type as
  // well as the number.
  EXPECT_EQ(finish.Int("time"), 42);
  EXPECT_EQ(finish.Int("progress"), 100);
  EXPECT_EQ(finish.Int("level_loop"), 0);
  EXPECT_EQ(std::get<bool>(*finish.params.Find("level_random")), false);
  // Text would give "<missing placement>" for an absent key, so an empty result shows that the
  // entry was sent.
  EXPECT_EQ(analytics.events[3].Text("placement"), "");
  EXPECT_EQ(analytics.events[4].Int("level_loop"), 1);
  EXPECT_EQ(analytics.events[4].Text("start_type"), "new_game");
}

TEST_F(AnalyticsManagerTest, EveryReportIsSentAtOnceAndLevelReportsAddAProgressionEvent) {
  Manager().SendLevelStart(0, "level 0", 1, "easy", 0, false, "normal", "classic", "");
  Manager().SendAdsAvailable("interstitial", "after_level", "success", "1");
  Manager().SendLevelFinish(0, "level 0", 1, "easy", 0, false, "normal", "classic", "win", 10, 100, 0, "");
  Manager().SendLevelFinish(1, "level 1", 2, "easy", 0, false, "normal", "classic", "lose", 10, 0, 0, "");
  Manager().SendLevelFinish(2, "level 2", 3, "easy", 0, false, "normal", "classic", "Win", 10, 100, 0, "");
  // Each event is followed by its own send, and a level report adds its progression call after
  // that send. The ad report adds none.
  EXPECT_EQ(analytics.calls,
            (std::vector<std::string>{
                "event level_start", "send", "progression start level 0",  //
                "event video_ads_available", "send",                       //
                "event level_finish", "send", "progression complete level 0", "event level_finish", "send",
                "progression fail level 1", "event level_finish", "send",
                "progression fail level 2",  // exact "win" only
            }));
}

TEST_F(AnalyticsManagerTest, ACopyInALaterSceneDestroysItselfAndStartsProgressionAgain) {
  AnalyticsManager* first = AnalyticsManager::Instance.Get();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(analytics.initializeCalls, 1);
  // Held outside the builder so that the test can still ask, after the load, whether the object
  // exists. The reference turns false once its object is destroyed.
  Ref<GameObject> copy;
  engine.LoadSceneBuiltBy("Level1", [&](Engine& e) {
    copy = Ref<GameObject>(e.CreateObject("Analytics"));
    copy->AddComponent<AnalyticsManager>();  // woken when the scene is complete
  });
  EXPECT_EQ(AnalyticsManager::Instance.Get(), first) << "the first manager survived the load and stays";
  EXPECT_FALSE(copy) << "the copy is gone at once";
  // The copy initializes the SDK before it goes, so the count rises from 1 to 2 although the first
  // manager remains the shared instance.
  EXPECT_EQ(analytics.initializeCalls, 2);
  engine.Step();
  EXPECT_EQ(engine.FindObjectsOfType<AnalyticsManager>().size(), 1u);
}
