/*
 * Drives HouseAdNetwork through whole advertisement flows in simulated time and checks which
 * notifications it raises, in which order, and what its overlay, banner and call record say
 * meanwhile. A journal subscribes to the network's event slots and turns notifications into text
 * lines, so a flow can be compared as a list of strings. Tests call the network, step it with
 * fixed 1/60 s updates, then take the lines gathered so far, which also empties the journal for
 * the next phase. The network must be initialized before loads can succeed, and its results arrive
 * through later updates, so a test that skips stepping sees nothing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/sdk/HouseAdNetwork.h"
#include "platform/sdk/NetworkReachability.h"
#include "sdk/SdkTestSupport.h"

namespace {

// The three ids differ so that a load sent to a unit of the wrong kind can be told from a correct
// one.
const std::string kInter = "00112233445566aa";
const std::string kReward = "00112233445566bb";
const std::string kBanner = "00112233445566cc";

// Hands out a fresh copy on each call, so a test can change its settings without touching another
// network's. The fixed seed keeps fractional rates repeatable. The key comes to 86 characters, 80
// plus the 6 at its end.
AdSettings TestSettings() {
  AdSettings s;
  s.account.sdkKey = std::string(80, 'k') + "-_abc1";
  s.account.adUnitId = kInter;
  s.account.adUnitIdReward = kReward;
  s.account.bannerAdUnitId = kBanner;
  s.seed = 7;
  return s;
}

/// Writes every notification of the SDK as one line, e.g. "interstitial loaded 00112233445566aa".
class Journal {
 public:
  // The handlers capture this and are not removed again, so the journal must stay at its address
  // and the sdk must not raise anything once the journal is gone. Lines appear in the order the
  // notifications fire, across formats.
  explicit Journal(AdMediation& sdk) {
    sdk.onSdkInitialized.Add([this] { lines.push_back("initialized"); });
    Unit(sdk.onInterstitialLoaded, "interstitial loaded");
    Coded(sdk.onInterstitialLoadFailed, "interstitial load failed");
    Unit(sdk.onInterstitialDisplayed, "interstitial displayed");
    Coded(sdk.onInterstitialDisplayFailed, "interstitial display failed");
    Unit(sdk.onInterstitialClicked, "interstitial clicked");
    Unit(sdk.onInterstitialHidden, "interstitial hidden");
    Unit(sdk.onRewardedAdLoaded, "rewarded loaded");
    Coded(sdk.onRewardedAdLoadFailed, "rewarded load failed");
    Unit(sdk.onRewardedAdDisplayed, "rewarded displayed");
    Coded(sdk.onRewardedAdDisplayFailed, "rewarded display failed");
    Unit(sdk.onRewardedAdClicked, "rewarded clicked");
    Unit(sdk.onRewardedAdHidden, "rewarded hidden");
    sdk.onRewardedAdReceivedReward.Add([this](const std::string& unit, const std::string& label, int amount) {
      lines.push_back("rewarded reward " + unit + " " + label + " " + std::to_string(amount));
    });
    Unit(sdk.onBannerLoaded, "banner loaded");
    Coded(sdk.onBannerLoadFailed, "banner load failed");
    Unit(sdk.onBannerClicked, "banner clicked");
  }
  /// The lines so far, emptied.
  std::vector<std::string> Take() { return std::exchange(lines, {}); }

 private:
  // Takes the text by value and copies it into the handler, since the handler runs long after this
  // call has returned.
  void Unit(EventSlot<const std::string&>& slot, std::string what) {
    slot.Add([this, what](const std::string& unit) { lines.push_back(what + " " + unit); });
  }
  // Same as Unit, with the error code last: a refused load of kReward as an interstitial reads
  // "interstitial load failed 00112233445566bb -5603".
  void Coded(EventSlot<const std::string&, int>& slot, std::string what) {
    slot.Add([this, what](const std::string& unit, int code) {
      lines.push_back(what + " " + unit + " " + std::to_string(code));
    });
  }
  std::vector<std::string> lines;
};

class HouseAdNetworkTest : public ::testing::Test {
 protected:
  // The journal subscribes to ads while being constructed, so ads has to stay declared before it:
  // members are built in declaration order, not in the order written here.
  HouseAdNetworkTest() : ads(TestSettings()), journal(ads) {}

  void Run(float seconds) {
    // The small tolerance absorbs the rounding error of the summed frames. Run(kFrame) therefore
    // makes one update and Run(0.2f) makes 12, instead of sometimes one more.
    for (float t = 0; t < seconds - 1e-4f; t += kFrame) ads.Update(kFrame);
  }
  void Initialize() {
    ads.InitializeSdk();
    // One second is well past the start delay, which lies between 0.2 and 0.3 s. The journal is
    // then emptied so the "initialized" line does not turn up in a test's expectations.
    Run(1.0f);
    journal.Take();
  }
  /// Loads the unit and waits for its result.
  void Loaded(AdFormat format, const std::string& unit) {
    // Any format other than Rewarded goes out as an interstitial. Lines that were waiting before
    // the call are dropped too, so take them first if they matter.
    format == AdFormat::Rewarded ? ads.LoadRewardedAd(unit) : ads.LoadInterstitial(unit);
    Run(1.0f);
    journal.Take();
  }

  static constexpr float kFrame = 1.0f / 60.0f;
  HouseAdNetwork ads;
  Journal journal;
};

}  // namespace

// Brackets the start delay: after 12 frames (0.2 s) the network is not up, after 18 (0.3 s) it is.
// The check before the first update proves that InitializeSdk does not notify from inside the
// call, where a caller might not be ready for it.
TEST_F(HouseAdNetworkTest, InitialisedNotificationComesFromAnUpdateAfterTheDelay) {
  ads.InitializeSdk();
  EXPECT_TRUE(journal.Take().empty());
  Run(0.2f);
  EXPECT_FALSE(ads.IsInitialized());
  Run(0.1f);
  EXPECT_EQ(journal.Take(), (std::vector<std::string>{"initialized"}));
  ads.InitializeSdk();  // a second start changes nothing
  Run(1.0f);
  EXPECT_TRUE(journal.Take().empty());
}

// The two runs bracket the 0.5 s load delay, at 0.45 s and at 0.55 s in total.
TEST_F(HouseAdNetworkTest, DefaultLoadFillsAfterHalfASecond) {
  Initialize();
  ads.LoadInterstitial(kInter);
  Run(0.45f);
  EXPECT_TRUE(journal.Take().empty());
  EXPECT_FALSE(ads.IsInterstitialReady(kInter));
  Run(0.1f);
  EXPECT_EQ(journal.Take(), (std::vector<std::string>{"interstitial loaded " + kInter}));
  EXPECT_TRUE(ads.IsInterstitialReady(kInter));
  EXPECT_FALSE(ads.IsRewardedAdReady(kInter)) << "readiness is per kind of advertisement";
}

TEST_F(HouseAdNetworkTest, SettingsDriveEveryLoadOutcome) {
  struct Case {
    const char* name;
    bool initialize;
    float fillRate;
    AdFormat format;
    std::string unit;
    // The complete journal of the load, so a second or missing notification fails the case as
    // well. With the unit " " the line has three spaces before -5603: the separator, the unit
    // itself and the next separator.
    std::string expected;
  } cases[] = {
      {"no fill", true, 0.0f, AdFormat::Interstitial, kInter, "interstitial load failed " + kInter + " 503"},
      {"fill", true, 1.0f, AdFormat::Rewarded, kReward, "rewarded loaded " + kReward},
      {"unknown unit", true, 1.0f, AdFormat::Rewarded, " ", "rewarded load failed   -5603"},
      {"unit of another kind", true, 1.0f, AdFormat::Interstitial, kReward,
       "interstitial load failed " + kReward + " -5603"},
      {"before initialised", false, 1.0f, AdFormat::Interstitial, kInter,
       "interstitial load failed " + kInter + " -5601"},
  };
  for (const Case& c : cases) {
    HouseAdNetwork sdk(TestSettings());
    Journal j(sdk);
    // Both formats get the same values, so a case needs a single fill rate whatever it loads. The
    // code 503 shows up just where the request was accepted but not filled; rejected units and a
    // network that is not started report codes of their own.
    sdk.Settings().interstitial.fillRate = sdk.Settings().rewarded.fillRate = c.fillRate;
    sdk.Settings().interstitial.loadFailCode = sdk.Settings().rewarded.loadFailCode = 503;
    if (c.initialize) sdk.InitializeSdk();
    // 30 frames make 0.5 s, enough to finish the start. Emptying the journal afterwards leaves the
    // load result alone in it; in the last case the network was not started, so the load is
    // refused.
    for (int i = 0; i < 30; ++i) sdk.Update(kFrame);
    j.Take();
    c.format == AdFormat::Rewarded ? sdk.LoadRewardedAd(c.unit) : sdk.LoadInterstitial(c.unit);
    for (int i = 0; i < 60; ++i) sdk.Update(kFrame);
    EXPECT_EQ(j.Take(), std::vector<std::string>{c.expected}) << c.name;
  }
}

TEST_F(HouseAdNetworkTest, FractionalFillRateIsReproducibleForASeed) {
  // Plays 40 load rounds with the given seed and returns one letter per result, 'F' for a fill and
  // '-' for none, such as "F--F".
  auto outcomes = [](uint32_t seed) {
    AdSettings s = TestSettings();
    s.seed = seed;
    s.interstitial.fillRate = 0.5f;
    // With no load or start delay, a single update is enough to deliver a result, which keeps the
    // rounds short.
    s.interstitial.loadDelay = 0;
    s.initializeDelay = 0;
    HouseAdNetwork sdk(s);
    std::string out;
    sdk.onInterstitialLoaded.Add([&](const std::string&) { out += 'F'; });
    sdk.onInterstitialLoadFailed.Add([&](const std::string&, int) { out += '-'; });
    sdk.InitializeSdk();
    sdk.Update(0.1f);
    for (int i = 0; i < 40; ++i) {
      sdk.LoadInterstitial(kInter);
      sdk.Update(0.1f);
      sdk.ShowInterstitial(kInter);  // uses up a filled one, so the next load asks again
      sdk.Update(0.1f);
      // Five seconds pass the interstitial's 3 s close delay in one step, so PressClose works. An
      // overlay left open would block the next show, its advertisement would stay ready, and the
      // next load would report that one instead of drawing again.
      sdk.Update(5.0f);
      sdk.PressClose();
      sdk.Update(0.1f);
    }
    return out;
  };
  std::string a = outcomes(11);
  // Equal strings alone would also come from a network that always fills or never does, so the two
  // checks below demand both outcomes.
  EXPECT_EQ(a, outcomes(11));
  EXPECT_NE(a.find('F'), std::string::npos);
  EXPECT_NE(a.find('-'), std::string::npos);
}

TEST_F(HouseAdNetworkTest, OneLoadInFlightPerUnit) {
  Initialize();
  ads.LoadInterstitial(kInter);
  Run(0.2f);
  ads.LoadInterstitial(kInter);  // while the first is pending: not sent again
  EXPECT_TRUE(ads.IsLoading(AdFormat::Interstitial, kInter));
  ads.LoadRewardedAd(kReward);  // another unit goes out on its own
  Run(1.0f);
  EXPECT_EQ(journal.Take(),
            (std::vector<std::string>{"interstitial loaded " + kInter, "rewarded loaded " + kReward}));
  // Counts requests that really went out, not calls: two LoadInterstitial calls were made by now.
  EXPECT_EQ(ads.LoadsSent(AdFormat::Interstitial, kInter), 1);

  ads.LoadInterstitial(kInter);  // already ready: reported loaded again, nothing sent
  // One frame is enough because a ready advertisement is reported without the load delay.
  Run(kFrame);
  EXPECT_EQ(journal.Take(), (std::vector<std::string>{"interstitial loaded " + kInter}));
  EXPECT_EQ(ads.LoadsSent(AdFormat::Interstitial, kInter), 1);
}

TEST_F(HouseAdNetworkTest, InterstitialOverlayClosesOnlyOnceTheCloseControlShows) {
  Initialize();
  Loaded(AdFormat::Interstitial, kInter);
  ads.ShowInterstitial(kInter);
  EXPECT_TRUE(ads.Overlay().showing);
  EXPECT_FALSE(ads.IsInterstitialReady(kInter)) << "a shown advertisement is used up";
  Run(1.0f);
  EXPECT_EQ(ads.Overlay().format, AdFormat::Interstitial);
  // The close control comes 3 s after the show. One second has passed, so 2 s remain; the
  // tolerance allows for a few frames.
  EXPECT_NEAR(ads.Overlay().CloseCountdown(), 2.0f, 0.05f);
  EXPECT_FALSE(ads.PressClose());
  EXPECT_TRUE(ads.Click());
  // Brings the time on screen to 3.1 s, just past the close delay.
  Run(2.1f);
  EXPECT_TRUE(ads.Overlay().CanClose());
  EXPECT_TRUE(ads.PressClose());
  // The overlay is gone as soon as PressClose returns, while the hidden notification is collected
  // after one more frame.
  EXPECT_FALSE(ads.Overlay().showing);
  EXPECT_FALSE(ads.Click());
  Run(kFrame);
  EXPECT_EQ(journal.Take(),
            (std::vector<std::string>{"interstitial displayed " + kInter, "interstitial clicked " + kInter,
                                      "interstitial hidden " + kInter}));
}

// The reward falls due after 15 s on screen, so the two halves close at 14.9 s and at 15.1 s. It
// is granted while the overlay is still open, which is why its line stands before the hidden one.
TEST_F(HouseAdNetworkTest, RewardedGrantsItsRewardOnlyWhenWatchedToTheEnd) {
  Initialize();
  // Closed before the end: no reward.
  Loaded(AdFormat::Rewarded, kReward);
  ads.ShowRewardedAd(kReward);
  Run(14.9f);
  EXPECT_FALSE(ads.Overlay().rewardGranted);
  EXPECT_TRUE(ads.PressClose()) << "the close control shows after 5 s";
  Run(kFrame);
  EXPECT_EQ(journal.Take(),
            (std::vector<std::string>{"rewarded displayed " + kReward, "rewarded hidden " + kReward}));

  // Watched to the end, then closed.
  Loaded(AdFormat::Rewarded, kReward);
  ads.ShowRewardedAd(kReward);
  Run(15.1f);
  EXPECT_TRUE(ads.Overlay().rewardGranted);
  ads.PressClose();
  Run(kFrame);
  EXPECT_EQ(journal.Take(), (std::vector<std::string>{"rewarded displayed " + kReward,
                                                      "rewarded reward " + kReward + " coins 1",
                                                      "rewarded hidden " + kReward}));
}

// Walks through three causes with a code each: nothing loaded (-24), another full-screen
// advertisement open (-23) and a forced display failure (-5201). The second keeps the loaded
// advertisement, the third uses it up.
TEST_F(HouseAdNetworkTest, DisplayFailuresNameTheirCause) {
  Initialize();
  ads.ShowInterstitial(kInter);  // nothing loaded
  Run(kFrame);
  EXPECT_EQ(journal.Take(), (std::vector<std::string>{"interstitial display failed " + kInter + " -24"}));

  Loaded(AdFormat::Interstitial, kInter);
  Loaded(AdFormat::Rewarded, kReward);
  ads.ShowInterstitial(kInter);
  ads.ShowRewardedAd(kReward);  // one full-screen advertisement at a time
  Run(kFrame);
  EXPECT_EQ(journal.Take(), (std::vector<std::string>{"interstitial displayed " + kInter,
                                                      "rewarded display failed " + kReward + " -23"}));
  EXPECT_TRUE(ads.IsRewardedAdReady(kReward)) << "a refused show keeps the advertisement";
  // Together with the frame before it, this passes the interstitial's 3 s close delay. Its hidden
  // line is not taken here and so comes first in the next comparison.
  Run(3.0f);
  ads.PressClose();

  ads.Settings().rewarded.displayFailRate = 1.0f;
  ads.ShowRewardedAd(kReward);
  Run(kFrame);
  EXPECT_EQ(journal.Take(), (std::vector<std::string>{"interstitial hidden " + kInter,
                                                      "rewarded display failed " + kReward + " -5201"}));
  EXPECT_FALSE(ads.Overlay().showing);
  EXPECT_FALSE(ads.IsRewardedAdReady(kReward));
}

TEST_F(HouseAdNetworkTest, BannerLoadsAtTheBottomCentreAndRefreshesOnlyOnScreen) {
  Initialize();
  ads.ShowBanner(kBanner);  // before it exists: nothing to show
  EXPECT_FALSE(ads.Banner().visible);
  ads.CreateBanner(kBanner, BannerPosition::BottomCenter);
  EXPECT_TRUE(ads.Banner().created);
  EXPECT_FALSE(ads.Banner().visible);
  EXPECT_FALSE(ads.ClickBanner());
  // The banner loads while still invisible, so creating it is enough to get the loaded
  // notification.
  Run(0.6f);
  EXPECT_EQ(journal.Take(), (std::vector<std::string>{"banner loaded " + kBanner}));

  ads.ShowBanner(kBanner);
  EXPECT_TRUE(ads.ClickBanner());
  Run(30.6f);  // 30 s on screen, then the new load's 0.5 s
  EXPECT_EQ(journal.Take(),
            (std::vector<std::string>{"banner clicked " + kBanner, "banner loaded " + kBanner}));

  ads.HideBanner(kBanner);
  EXPECT_FALSE(ads.ClickBanner());
  // Longer than two 30 s refresh intervals, so a timer still running while hidden would show up as
  // a loaded line.
  Run(61.0f);
  EXPECT_TRUE(journal.Take().empty()) << "a hidden banner does not refresh";
  EXPECT_EQ(ads.Banner().position, BannerPosition::BottomCenter);
}

// A load requested from a handler has to wait for the next update. With no load delay and no fill,
// handling it at once would loop forever inside one Update; instead there is one failure per
// update.
TEST_F(HouseAdNetworkTest, UpdateFiresNothingQueuedDuringItself) {
  Initialize();
  ads.Settings().interstitial.fillRate = 0;
  ads.Settings().interstitial.loadDelay = 0;
  int failures = 0;
  // Retrying at once from the handler must not spin inside one Update.
  ads.onInterstitialLoadFailed.Add([&](const std::string& unit, int) {
    ++failures;
    ads.LoadInterstitial(unit);
  });
  ads.LoadInterstitial(kInter);
  ads.Update(kFrame);
  EXPECT_EQ(failures, 1);
  ads.Update(kFrame);
  EXPECT_EQ(failures, 2);
}

TEST_F(HouseAdNetworkTest, RunsAsAnEngineSystemOnUnscaledTime) {
  Engine engine;
  // Registered under the AdMediation interface, the type that game code asks the engine for. The
  // engine owns the network, so the returned pointer is good while the engine lives.
  auto* sdk = engine.AddSystem<AdMediation>(std::make_unique<HouseAdNetwork>(TestSettings()));
  ASSERT_EQ(engine.GetSystem<AdMediation>(), sdk);
  bool initialized = false;
  sdk->onSdkInitialized.Add([&] { initialized = true; });
  engine.time.timeScale = 0;  // game paused: advertisements still run
  sdk->InitializeSdk();
  engine.Simulate(0.5f);
  EXPECT_TRUE(initialized);
}

TEST_F(HouseAdNetworkTest, SdkKeyNeverReachesTheLogOrTheCallRecord) {
  LogCapture log;
  std::string badKey = "short-key-of-the-publisher";
  ads.SetSdkKey(badKey);
  ads.SetSdkKey(TestSettings().account.sdkKey);
  // The two calls together log one line, and that line must not contain the rejected key. The
  // count keeps the next check from passing merely because nothing was logged.
  EXPECT_EQ(log.Lines().size(), 1u);
  EXPECT_FALSE(log.Contains(badKey));
  for (const auto& call : ads.Calls()) EXPECT_EQ(call.adUnitId, "");
}

// The forced answer is shared by the whole process, so the test first makes sure none is left
// over. The inner scope destroys the network, after which the forced value must be gone again.
TEST(NetworkReachabilityTest, SettingForcesTheAnswerWhileTheNetworkLives) {
  ASSERT_FALSE(NetworkReachability::Forced().has_value());
  AdSettings s = TestSettings();
  for (const char* value : {"offline", "online"}) {
    s.reachability = value;
    {
      HouseAdNetwork sdk(s);
      EXPECT_EQ(NetworkReachability::IsReachable(), std::string(value) == "online");
    }
    EXPECT_FALSE(NetworkReachability::Forced().has_value());
  }
}
