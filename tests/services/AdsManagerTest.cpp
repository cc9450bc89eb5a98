/*
 * Runs AdsManager inside a small engine with HouseAdNetwork as its SDK and checks what the
 * player's advertisement flows cause: SDK calls, analytics reports, static event slots and retry
 * timing. The fixture registers the network first and then loads a "Level1" scene holding the
 * analytics and ads managers, plus a running level in the derived fixture. Tests change the
 * network's settings to force fills, failures or delays, simulate time, and act as the player
 * through the network's click and close calls. Reachability, log muting, stored data and the event
 * slots are shared by the process, so the fixture and helpers set them up and undo what would leak
 * into later tests.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/match/LevelController.h"
#include "game/persistence/Data_LoaderController.h"
#include "game/services/AdsManager.h"
#include "game/services/AnalyticsManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/sdk/HouseAdNetwork.h"
#include "platform/sdk/NetworkReachability.h"
#include "services/RecordingAnalytics.h"

namespace {

// Hex ids that differ in the last digit, so a call made with the wrong unit shows in the call
// lists.
const std::string kInter = "0a1b2c3d4e5f6071";
const std::string kReward = "0a1b2c3d4e5f6072";
const std::string kBanner = "0a1b2c3d4e5f6073";

AdSettings TestSettings() {
  AdSettings s;
  s.account.sdkKey = std::string(86, 'K');
  s.account.adUnitId = kInter;
  s.account.adUnitIdReward = kReward;
  s.account.bannerAdUnitId = kBanner;
  s.seed = 3;
  s.banner.refreshInterval = 0;  // no banner reports in the middle of other flows
  return s;
}

/// Counts raises of the manager's static event slots while it lives.
struct SlotCounter {
  // The slots are static and outlive this object, and the handlers write through this. Each id is
  // kept so the destructor can remove its handler; without that, a raise in a later test or loop
  // round would write to a dead counter.
  SlotCounter() {
    ids[0] = AdsManager::onRewardedAdReady.Add([this] { ++ready; });
    ids[1] = AdsManager::onRewardBasedVideoRewarded.Add([this] { ++rewarded; });
    ids[2] = AdsManager::onRewardBasedVideoClosed.Add([this] { ++closed; });
  }
  ~SlotCounter() {
    AdsManager::onRewardedAdReady.Remove(ids[0]);
    AdsManager::onRewardBasedVideoRewarded.Remove(ids[1]);
    AdsManager::onRewardBasedVideoClosed.Remove(ids[2]);
  }
  uint64_t ids[3];
  int ready = 0, rewarded = 0, closed = 0;
};

// Builds the whole scene in the constructor, so a test body starts with the managers in place but
// before the first simulated frame. Settings changed at the top of a test therefore still apply to
// the first interstitial and banner load.
class AdsManagerTest : public ::testing::Test {
 protected:
  /// With `storedIndexBuild` >= 0 the scene also runs a level, with that stored build index and
  /// `storedLevelCount` levels started before it.
  explicit AdsManagerTest(int storedIndexBuild = -1, int storedLevelCount = 0)
      : withLevel(storedIndexBuild >= 0) {
    Log::SetMuted(true);
    Data_LoaderController::Attach(nullptr);
    if (withLevel) {
      Data_LoaderController::SetInt("indexBuild", storedIndexBuild);
      Data_LoaderController::SetInt("levelCount", storedLevelCount);
    }
    // Pins the answer so that the reports' connection field is "1" whatever network the test
    // machine has.
    NetworkReachability::Force(true);
    auto network = std::make_unique<HouseAdNetwork>(TestSettings());
    // Ownership moves to the engine on the next line, so the plain pointer is taken first. It
    // stays usable for as long as the engine member lives.
    house = network.get();
    engine.AddSystem<AdMediation>(std::move(network));
    // Comes last because the managers look for what was set up above: the stored counters, the
    // reachability answer and the registered SDK.
    LoadLevel1();
  }
  ~AdsManagerTest() override {
    // Both settings are process-wide; a test after this one would otherwise run with a forced
    // answer and a muted log.
    NetworkReachability::Force(std::nullopt);
    Log::SetMuted(false);
  }

  /// "Level1" with both managers, as every level holds them.
  void LoadLevel1() {
    // Also called a second time by the scene change test, where it brings a second pair of
    // managers into an engine that already has them.
    engine.LoadSceneBuiltBy("Level1", [this](Engine& e) {
      e.CreateObject("Analytics")->AddComponent<AnalyticsManager>();
      e.CreateObject("Ads")->AddComponent<AdsManager>();
      if (withLevel) {
        // Templates are not needed to read the level's counters; the list only has to be long enough.
        e.CreateObject("Level")->AddComponent<LevelController>()->prefabBuilds.resize(4);
      }
    });
  }
  /// Runs until the SDK is up, the first interstitial is loaded and the banner reported.
  void StartUp() {
    // One second covers the SDK's start delay of under 0.3 s and the 0.5 s load after it. Clearing
    // drops the first banner report, so events[0] is then the first report the test itself causes.
    // No rewarded advertisement is loaded by this; tests that need one call InitializeRewardedAds.
    engine.Simulate(1.0f);
    analytics.Clear();
  }
  void Run(float seconds) { engine.Simulate(seconds); }
  // Must not be called before the scene has been loaded, as the instance is dereferenced without a
  // check.
  AdsManager& Ads() { return *AdsManager::Instance.Get(); }
  /// SDK clock times of the calls named `operation`.
  std::vector<double> TimesOf(const std::string& operation) const {
    std::vector<double> out;
    for (const auto& c : house->Calls())
      if (c.operation == operation) out.push_back(c.time);
    return out;
  }
  // Rounds to tenths of a second to hide the frame grid: times 0.52, 2.53 and 6.55 give 2 and 4.
  // There is one gap fewer than there are times, so callers that index the result need at least
  // two calls.
  static std::vector<double> Gaps(const std::vector<double>& times) {
    std::vector<double> out;
    for (size_t i = 1; i < times.size(); ++i) out.push_back(std::round((times[i] - times[i - 1]) * 10) / 10);
    return out;
  }

  bool withLevel;
  // Declared before the engine and so destroyed after it, which keeps the recorder alive while the
  // engine tears down the components that report to it.
  RecordingAnalytics analytics;
  Engine engine;
  HouseAdNetwork* house = nullptr;
};

/// A running level: build index 2, the seventh level started.
class AdsManagerInLevelTest : public AdsManagerTest {
 protected:
  // Stores build index 2 and a count of 6; starting the level raises the count to 7.
  AdsManagerInLevelTest() : AdsManagerTest(2, 6) {}
};

}  // namespace

// Checks the start in two stages: after one frame the SDK has been asked to start, and after a
// further second the interstitial is loaded and the banner is on screen and reported.
TEST_F(AdsManagerTest, StartsTheSdkThenLoadsTheInterstitialAndShowsTheBanner) {
  LogCapture log;
  engine.Step();
  std::vector<std::string> startCalls;
  for (const auto& c : house->Calls()) startCalls.push_back(c.operation);
  // The first scene's load notification came before the SDK existed: its banner request does nothing.
  EXPECT_EQ(startCalls, (std::vector<std::string>{"ShowBanner", "SetSdkKey", "InitializeSdk"}));
  EXPECT_EQ(log.Count("!!!!InitializeSdk"), 1);
  // Count compares whole lines, otherwise "!!!!InitializeSdk" would match here too. The plain text
  // is logged once the SDK reports that it is up, which is why it is found after the next run.
  EXPECT_EQ(log.Count("InitializeSdk"), 0);

  Run(1.0f);
  std::vector<std::string> calls;
  for (const auto& c : house->Calls()) calls.push_back(c.operation + " " + c.adUnitId);
  EXPECT_EQ(calls, (std::vector<std::string>{"ShowBanner " + kBanner, "SetSdkKey ", "InitializeSdk ",
                                             "LoadInterstitial " + kInter, "CreateBanner " + kBanner,
                                             "ShowBanner " + kBanner}));
  EXPECT_EQ(log.Count("InitializeSdk"), 1);
  EXPECT_TRUE(house->IsInterstitialReady(kInter));
  EXPECT_TRUE(house->Banner().visible);
  EXPECT_EQ(house->Banner().position, BannerPosition::BottomCenter);
  // Asserted rather than expected, because events[0] is read right after it.
  ASSERT_EQ(analytics.Results(), std::vector<std::string>{"video_ads_watch:watched"});
  const auto& banner = analytics.events[0];
  EXPECT_EQ(banner.Text("ad_type"), "banner");
  EXPECT_EQ(banner.Text("placement"), "start_scene");
  EXPECT_EQ(banner.Text("level_name"), "Level1");
  EXPECT_EQ(banner.Text("connection"), "1");
}

TEST_F(AdsManagerTest, ConsecutiveLoadFailuresBackOffExponentiallyUpTo64SecondsAndResetOnSuccess) {
  house->Settings().interstitial.fillRate = 0;
  house->Settings().interstitial.loadDelay = 0;
  // The start delay, seven waits and a margin, 191.5 s in all. Eight loads go out in that time,
  // which makes seven gaps and eight failures; the wait doubles from 2 s and stays at 64 s from
  // the sixth failure on.
  Run(0.5f + 2 + 4 + 8 + 16 + 32 + 64 + 64 + 1);
  EXPECT_EQ(Gaps(TimesOf("LoadInterstitial")), (std::vector<double>{2, 4, 8, 16, 32, 64, 64}));
  EXPECT_EQ(Ads().retryAttempt, 8);

  house->Settings().interstitial.fillRate = 1;
  // The eighth failure has started another 64 s wait, of which about a second is over, so this run
  // reaches the ninth load. It fills and sets the counter back to 0.
  Run(64);
  EXPECT_EQ(Ads().retryAttempt, 0);
  ASSERT_TRUE(house->IsInterstitialReady(kInter));

  // Shown and closed, the next load fails: the wait starts again at 2 s.
  house->Settings().interstitial.fillRate = 0;
  // Lets the overlay be closed right after it opens instead of after the usual delay.
  house->Settings().interstitial.closeAfter = 0;
  Ads().ShowInterstitial();
  Run(0.1f);
  house->PressClose();
  // Long enough for the load asked for by the close to fail and for its 2 s retry to go out, yet
  // too short for the 4 s wait after that. The last gap is therefore the first wait of the new
  // series.
  Run(2.5f);
  std::vector<double> gaps = Gaps(TimesOf("LoadInterstitial"));
  EXPECT_EQ(gaps.back(), 2);
}

// The rewarded failure raises the shared counter to 1 and waits 2 s. The interstitial's failure, a
// moment later, raises it to 2 and waits 4 s although it is that format's first.
TEST_F(AdsManagerTest, RewardedAndInterstitialFailuresShareOneCounter) {
  StartUp();
  house->Settings().interstitial.fillRate = 0;
  house->Settings().interstitial.loadDelay = 0;
  house->Settings().interstitial.closeAfter = 0;
  house->Settings().rewarded.fillRate = 0;
  house->Settings().rewarded.loadDelay = 0;
  Ads().InitializeRewardedAds();  // fails: retry in 2 s
  Ads().ShowInterstitial();       // shows the loaded one; its close asks for the next, which fails
  Run(0.1f);
  house->PressClose();
  Run(5);
  // Different indexes, because the interstitial was already loaded once in StartUp: its gap 0 runs
  // from that load to the one after the close, and gap 1 is the retry wait. The rewarded list
  // starts with the failed load, so its gap 0 is the wait.
  EXPECT_EQ(Gaps(TimesOf("LoadRewardedAd")).at(0), 2);
  EXPECT_EQ(Gaps(TimesOf("LoadInterstitial")).at(1), 4)
      << "after the rewarded failure, the interstitial waits 4 s";
}

TEST_F(AdsManagerTest, ShowInterstitialWithNothingReadyReportsNotAvailableAndAsksForOne) {
  // Keeps the first load pending through the whole test, so nothing is ready when the show is
  // asked for.
  house->Settings().interstitial.loadDelay = 10;
  Run(1.0f);
  analytics.Clear();
  Ads().ShowInterstitial();
  EXPECT_EQ(analytics.Results(), std::vector<std::string>{"video_ads_available:not_available"});
  // The manager did call the SDK a second time; the next check shows that the network sent no
  // second request for it.
  EXPECT_EQ(TimesOf("LoadInterstitial").size(), 2u);
  EXPECT_EQ(house->LoadsSent(AdFormat::Interstitial, kInter), 1) << "the load in flight answers it";
  EXPECT_FALSE(house->Overlay().showing);
}

// The click is remembered until the advertisement is hidden and then makes the report "clicked".
// The second show has no click and must read "watched", so the mark may not carry over.
TEST_F(AdsManagerTest, InterstitialReportsClickedOrWatchedAndTheClickClearsOnTheNextShow) {
  StartUp();
  Ads().ShowInterstitial();
  EXPECT_EQ(analytics.Results(),
            (std::vector<std::string>{"video_ads_available:success", "video_ads_started:start"}));
  EXPECT_TRUE(house->Overlay().showing);
  Run(0.5f);
  house->Click();
  // Adds up to 3.5 s on screen, past the 3 s after which the close control works.
  Run(3.0f);
  house->PressClose();
  Run(1.0f);  // the hidden notification reports and asks for the next one, which loads
  ASSERT_EQ(analytics.events.size(), 3u);
  const auto& watch = analytics.events[2];
  EXPECT_EQ(watch.Text("result"), "clicked");
  EXPECT_EQ(watch.Text("ad_type"), "interstitial");
  EXPECT_EQ(watch.Text("placement"), "after_level");
  EXPECT_EQ(watch.Int("level_number"), 1) << "the build index + 1";
  EXPECT_EQ(watch.Int("level_loop"), 1);
  EXPECT_EQ(watch.Text("start_type"), "new_game");
  EXPECT_TRUE(house->IsInterstitialReady(kInter));

  // The key ends in the build index, 0 here as the scene has no level. With that win stored, the
  // next report's start type changes from "new_game" to "replay_game".
  Data_LoaderController::SetInt("levelWin0", 1);
  analytics.Clear();
  Ads().ShowInterstitial();
  Run(3.1f);
  house->PressClose();
  Run(0.1f);
  ASSERT_EQ(analytics.Results(),
            (std::vector<std::string>{"video_ads_available:success", "video_ads_started:start",
                                      "video_ads_watch:watched"}));
  EXPECT_EQ(analytics.events[2].Text("start_type"), "replay_game");
}

// Available and started are reported before the SDK's answer is known, so they stand even though
// the display fails. No watch report follows, and the failure does not count as a load failure:
// the next load goes out without a wait and the retry counter stays 0.
TEST_F(AdsManagerTest, InterstitialDisplayFailureLoadsAgainAtOnceWithoutReport) {
  StartUp();
  house->Settings().interstitial.displayFailRate = 1;
  Ads().ShowInterstitial();
  Run(0.1f);
  EXPECT_EQ(TimesOf("LoadInterstitial").size(), 2u);
  EXPECT_EQ(analytics.Results(),
            (std::vector<std::string>{"video_ads_available:success", "video_ads_started:start"}));
  EXPECT_EQ(Ads().retryAttempt, 0);
}

// The reward decides first: without it the result is "canceled", even after a click. With it, a
// click turns "watched" into "clicked". Reward and close notifications go out separately, so an
// early close raises closed but not rewarded.
TEST_F(AdsManagerTest, RewardedShowReportsOnceWhetherWatchedClickedOrCanceled) {
  struct Case {
    const char* name;
    bool click;
    // Another 0.1 s passes before it. 15.1 s thus ends past the 15 s needed for the reward, while
    // 6 s ends after the close control appears at 5 s but well short of the reward.
    float watchSeconds;  // before the close control is pressed [s]
    const char* result;
    int rewards;
  } cases[] = {
      {"watched to the end", false, 15.1f, "watched", 1},
      {"clicked, then watched", true, 15.1f, "clicked", 1},
      {"closed early", false, 6.0f, "canceled", 0},
      {"clicked, closed early", true, 6.0f, "canceled", 0},
  };
  StartUp();
  Ads().InitializeRewardedAds();
  Run(1.0f);
  for (const Case& c : cases) {
    SlotCounter slots;
    analytics.Clear();
    // Each round leaves the next advertisement loaded for the one after it, so a failed reload
    // stops the test here instead of giving misleading results further down.
    ASSERT_TRUE(Ads().Stat_RewardIsLoaded()) << c.name;
    Ads().ShowReward("double_coins");
    EXPECT_TRUE(Ads().isStartWatchAds);
    EXPECT_EQ(analytics.Results(),
              (std::vector<std::string>{"video_ads_available:success", "video_ads_started:success"}))
        << c.name;
    Run(0.1f);
    // The flag is set from the request until the SDK reports the display, and blocks another
    // ShowReward in between.
    EXPECT_FALSE(Ads().isStartWatchAds) << "displayed";
    if (c.click) house->Click();
    Run(c.watchSeconds);
    house->PressClose();
    Run(1.0f);  // closed, the next one loads
    ASSERT_EQ(analytics.events.size(), 3u) << c.name;
    const auto& watch = analytics.events[2];
    EXPECT_EQ(watch.Text("result"), c.result) << c.name;
    EXPECT_EQ(watch.Text("ad_type"), "rewarded");
    EXPECT_EQ(watch.Text("placement"), "double_coins");
    EXPECT_EQ(slots.rewarded, c.rewards) << c.name;
    EXPECT_EQ(slots.closed, 1) << c.name;
    // The one ready raise is the reload after the close; the first load was done before the
    // counter existed.
    EXPECT_EQ(slots.ready, 1) << c.name;
  }
}

// No time is simulated between the two calls, so the displayed notification has not arrived and
// the first request is still open. The second call must change nothing, not even the placement
// that the first one's report will use.
TEST_F(AdsManagerTest, SecondShowRewardBeforeDisplayOnlyLogs) {
  StartUp();
  Ads().InitializeRewardedAds();
  Run(1.0f);
  analytics.Clear();
  LogCapture log;
  Ads().ShowReward("a");
  Ads().ShowReward("b");
  EXPECT_EQ(log.Count("ShowReward"), 2);
  EXPECT_EQ(log.Count("isStartWatchAdsShowReward"), 1);
  EXPECT_EQ(analytics.Results(),
            (std::vector<std::string>{"video_ads_available:success", "video_ads_started:success"}));
  EXPECT_EQ(TimesOf("ShowRewardedAd").size(), 1u);
  EXPECT_EQ(Ads().placement, "a");
}

// A failed display has to release the waiting flag and raise closed, otherwise whoever waits for
// the end of the advertisement would hang and later requests would be ignored.
TEST_F(AdsManagerTest, AfterARewardedDisplayFailureTheNextShowRewardRunsNormally) {
  StartUp();
  Ads().InitializeRewardedAds();
  Run(1.0f);
  house->Settings().rewarded.displayFailRate = 1;
  SlotCounter slots;
  Ads().ShowReward("p");
  Run(0.1f);
  EXPECT_EQ(slots.closed, 1);
  EXPECT_FALSE(Ads().isStartWatchAds);
  EXPECT_EQ(TimesOf("LoadRewardedAd").size(), 2u) << "asked for again at once";

  house->Settings().rewarded.displayFailRate = 0;
  // Gives the reload its 0.5 s, so the second ShowReward finds an advertisement ready.
  Run(1.0f);
  analytics.Clear();
  Ads().ShowReward("p");
  EXPECT_EQ(analytics.Results(),
            (std::vector<std::string>{"video_ads_available:success", "video_ads_started:success"}));
  Run(0.1f);
  EXPECT_TRUE(house->Overlay().showing);
}

// StartUp loads an interstitial and a banner but nothing rewarded, so the request stops at the
// availability report: no SDK call, and the waiting flag stays clear for the next attempt.
TEST_F(AdsManagerTest, WithoutALoadedRewardedAdShowRewardOnlyReportsNotAvailable) {
  StartUp();
  EXPECT_FALSE(Ads().Stat_RewardIsLoaded());
  Ads().ShowReward("p");
  EXPECT_EQ(analytics.Results(), std::vector<std::string>{"video_ads_available:not_available"});
  EXPECT_FALSE(Ads().isStartWatchAds);
  EXPECT_TRUE(TimesOf("ShowRewardedAd").empty());
}

TEST_F(AdsManagerTest, BannerClickedBetweenLoadsMakesOnlyTheNextReportClicked) {
  // Replaces the fixture's 0, which keeps banners from refreshing, and has to happen before the
  // banner is created in StartUp.
  house->Settings().banner.refreshInterval = 1;
  StartUp();  // first banner report: watched
  EXPECT_TRUE(house->ClickBanner());
  Run(3.0f);  // two refreshes: 1 s on screen, then each new banner's 0.5 s load
  // A banner is reported each time a new one loads. The click goes into the first report after it
  // and is then cleared, so the second reads "watched".
  EXPECT_EQ(analytics.Results(),
            (std::vector<std::string>{"video_ads_watch:clicked", "video_ads_watch:watched"}));
  EXPECT_EQ(analytics.events[0].Int("level_count"), analytics.events[0].Int("level_number"))
      << "the banner report counts by the build index";
}

TEST_F(AdsManagerTest, BannerHidesOutsideTheArenaAndTheManagerSurvivesSceneLoads) {
  StartUp();
  AdsManager* first = &Ads();
  engine.LoadSceneBuiltBy("Menu", [](Engine&) {});
  // Loading a scene other than a level hides the banner, and the manager that does so must itself
  // outlive the scene it came from.
  EXPECT_FALSE(house->Banner().visible);
  EXPECT_EQ(AdsManager::Instance.Get(), first);

  LoadLevel1();  // brings copies of both managers, which destroy themselves
  EXPECT_TRUE(house->Banner().visible);
  EXPECT_EQ(AdsManager::Instance.Get(), first);
  // The objects are counted after a step, by which time the copy has to be gone.
  engine.Step();
  EXPECT_EQ(engine.FindObjectsOfType<AdsManager>().size(), 1u);
  EXPECT_EQ(TimesOf("InitializeSdk").size(), 1u) << "a copy does not start the SDK again";
  EXPECT_EQ(analytics.initializeCalls, 2) << "progression started again by the analytics copy";
}

TEST_F(AdsManagerTest, ConnectionIsZeroWithoutReachability) {
  StartUp();
  // Switched off after the interstitial has loaded, so it can still be shown and both reports of
  // that show carry "0".
  NetworkReachability::Force(false);
  Ads().ShowInterstitial();
  ASSERT_EQ(analytics.events.size(), 2u);
  EXPECT_EQ(analytics.events[0].Text("connection"), "0");
  EXPECT_EQ(analytics.events[1].Text("connection"), "0");
}

// No AdMediation is registered here, so the manager runs with no SDK at all. It must log that,
// make no attempt to start one, and answer both kinds of show with "not_available" instead of
// failing.
TEST(AdsManagerWithoutSdk, NeverHasAnAdvertisementAndSaysSo) {
  RecordingAnalytics analytics;
  Engine engine;
  LogCapture log;
  // This test has no fixture, so it mutes the log itself and must undo it below. The capture still
  // receives the lines while the log is muted.
  Log::SetMuted(true);
  engine.LoadSceneBuiltBy("Level1", [](Engine& e) {
    e.CreateObject("Analytics")->AddComponent<AnalyticsManager>();
    e.CreateObject("Ads")->AddComponent<AdsManager>();
  });
  engine.Simulate(1.0f);
  AdsManager::Instance->ShowInterstitial();
  AdsManager::Instance->ShowReward("p");
  Log::SetMuted(false);
  EXPECT_TRUE(log.Contains("no ad SDK"));
  EXPECT_EQ(log.Count("!!!!InitializeSdk"), 0);
  EXPECT_FALSE(AdsManager::Instance->Stat_RewardIsLoaded());
  EXPECT_EQ(analytics.Results(), (std::vector<std::string>{"video_ads_available:not_available",
                                                           "video_ads_available:not_available"}));
}

TEST_F(AdsManagerInLevelTest, EachKindOfReportCarriesItsOwnLevelFields) {
  // StartUp is not used because it would clear the banner and level start reports, which are
  // checked at the end.
  engine.Simulate(1.0f);  // the level reports its start; the banner loads and reports
  ASSERT_EQ(LevelController::Instance->indexBuild, 2);
  ASSERT_EQ(LevelController::Instance->levelCount, 7);
  // Stored after the banner has reported, so its report still says "new_game" while the two later
  // ones say "replay_game".
  Data_LoaderController::SetInt("levelWin2", 1);
  Ads().InitializeRewardedAds();
  Run(1.0f);
  house->Settings().interstitial.closeAfter = 0;
  house->Settings().rewarded.closeAfter = 0;
  Ads().ShowInterstitial();
  Run(0.1f);
  house->PressClose();
  Run(0.1f);
  Ads().ShowReward("p");
  Run(0.1f);
  house->PressClose();
  Run(0.1f);

  std::vector<RecordingAnalytics::Event> watches = analytics.Named("video_ads_watch");
  ASSERT_EQ(watches.size(), 3u);
  // The formats differ in how they number a level. With build index 2 and the seventh start, the
  // interstitial adds one to the index (3) while the banner and the rewarded advertisement use it
  // as it is (2). For the count, the banner repeats the index (2) and the others send the levels
  // started (7).
  struct Expected {
    const char* adType;
    int levelNumber;
    int levelCount;
    const char* startType;
  } expected[] = {
      {"banner", 2, 2, "new_game"},  // before "levelWin2" was stored
      {"interstitial", 3, 7, "replay_game"},
      {"rewarded", 2, 7, "replay_game"},
  };
  for (size_t i = 0; i < watches.size(); ++i) {
    EXPECT_EQ(watches[i].Text("ad_type"), expected[i].adType);
    EXPECT_EQ(watches[i].Int("level_number"), expected[i].levelNumber) << expected[i].adType;
    EXPECT_EQ(watches[i].Int("level_count"), expected[i].levelCount) << expected[i].adType;
    EXPECT_EQ(watches[i].Text("level_name"), "Level1");
    EXPECT_EQ(watches[i].Text("start_type"), expected[i].startType) << expected[i].adType;
  }
  // Closed after 0.1 s, long before the reward was due.
  EXPECT_EQ(watches[2].Text("result"), "canceled");
  ASSERT_EQ(analytics.Named("level_start").size(), 1u);
  // The level's own report is named after the build index, whereas the advertisement reports above
  // carry the scene name.
  EXPECT_EQ(analytics.Named("level_start")[0].Text("level_name"), "level 2");
}

TEST_F(AdsManagerInLevelTest, LevelFinishGoesOutOncePerLevelEvenIfTheEndStartsTwice) {
  engine.Simulate(1.0f);
  analytics.Clear();
  // Ends the level twice in a row. Lose must add nothing after Win, so the record holds a single
  // finish event, its send and the completed progression, in that order.
  LevelController::Instance->Win();
  LevelController::Instance->Lose();
  EXPECT_EQ(analytics.calls,
            (std::vector<std::string>{"event level_finish", "send", "progression complete level 2"}));
}
