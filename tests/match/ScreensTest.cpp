/*
 * Runs a match scene and checks what the player sees against what is stored: the banners, the win
 * and lose screens and the line that reports a failed save. Tests write stored values through the
 * static functions of Data_LoaderController, start a MatchScene that reads them, then move time on
 * with Step or Simulate and look again. Two tests attach a PreferenceStore of their own and detach
 * it at the end, because it is a local of the test. The last test leaves the scene out and checks
 * the touch bindings on a bare engine.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "game/match/TouchController.h"
#include "match/MatchScene.h"
#include "platform/core/Log.h"
#include "platform/input/InputSystem.h"
#include "platform/storage/FaultyFileSystem.h"
#include "platform/storage/PreferenceStore.h"
#include "platform/ui/Text.h"
#include "storage/TestDirectory.h"

using namespace match_test;

namespace {

// Position and scale must both match, so a banner that has arrived but is still changing size does
// not count yet.
bool At(const Transform* t, const Transform* anchor) {
  return Vector3::ApproxEqual(t->GetPosition(), anchor->GetPosition(), 1e-2f) &&
         Vector3::ApproxEqual(t->GetLocalScale(), anchor->GetLocalScale(), 1e-4f);
}

/// A press and release through the input feed, as the window delivers them.
void Tap(MatchScene& s, PointerDevice device) {
  InputSystem& in = InputSystem::Of(s.e);
  // Each event waits for the next frame, so the press and the release get a Step each and the
  // scene sees them in separate frames.
  in.PointerDown(device, {540, 960});
  s.e.Step();
  in.PointerUp(device, {540, 960});
  s.e.Step();
}

std::string ShippedTouchAsset() {
  // A file that cannot be opened gives an empty string here; the caller's parse then yields a
  // discarded value and its assertion fails.
  std::ifstream in(std::string(BRICKYARD_ASSETS_DIR) + "/input/TouchController.inputactions.json");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

class ScreensTest : public MatchTest {};

TEST_F(ScreensTest, LevelBannerShowsTheStoredLevelAndAFreshStoreStartsAtOne) {
  struct Case {
    int stored;  // 0: no entry
    const char* banner;
  } cases[] = {{0, "LEVEL 1"}, {7, "LEVEL 7"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.banner);
    Data_LoaderController::Attach(nullptr);
    // For 0 the key is left out altogether, not stored as 0, and level 1 must still be the result.
    if (c.stored) Data_LoaderController::SetInt("level", c.stored);
    MatchScene s;
    s.Load();
    EXPECT_EQ(s.levelBanner->text, c.banner);
    EXPECT_EQ(Data_LoaderController::GetInt("level"), c.stored ? c.stored : 1);
  }
}

TEST_F(ScreensTest, FirstTapStartsPlayAndMovesTheBannersLaterTapsAreIgnored) {
  MatchScene s;
  s.Start();
  const Vector3 roundFrom = s.roundBanner->transform->GetPosition();
  EXPECT_FALSE(s.ui->isStart);
  s.e.Simulate(0.5f);
  EXPECT_FALSE(s.ui->isStart);  // nothing starts by itself

  InputSystem::Of(s.e).PointerDown(PointerDevice::Mouse, {540, 960});
  s.e.Step();  // delivered at the start of the frame: the tap's started phase
  EXPECT_TRUE(s.ui->isStart);
  EXPECT_FALSE(s.tapToStart->ActiveSelf());
  const int tweens = s.e.tweens.Count();
  EXPECT_EQ(tweens, 4);  // position and scale of both banners
  // The mouse release is still waiting when Tap queues its press, so both arrive in Tap's first
  // Step.
  InputSystem::Of(s.e).PointerUp(PointerDevice::Mouse, {540, 960});
  Tap(s, PointerDevice::Touchscreen);
  EXPECT_EQ(s.e.tweens.Count(), tweens);  // the second tap did nothing

  s.e.Simulate(0.2f);
  EXPECT_TRUE(Vector3::ApproxEqual(s.roundBanner->transform->GetPosition(), roundFrom));  // waits 0.3 s
  EXPECT_FALSE(At(s.levelBanner->transform, s.levelUp));
  s.e.Simulate(1.2f);
  EXPECT_TRUE(At(s.levelBanner->transform, s.levelUp));
  EXPECT_TRUE(At(s.roundBanner->transform, s.roundUp));
}

TEST_F(ScreensTest, RoundBannersCountToThreeAndReturnToTheirPlaces) {
  MatchScene s;
  s.Start();
  const char* texts[] = {"ROUND 2/3", "ROUND 3/3"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    s.roundBanner->gameObject->SetActive(false);
    s.ui->NextRound();
    EXPECT_EQ(s.roundBanner->text, text);
    EXPECT_TRUE(s.roundBanner->gameObject->ActiveSelf());
    EXPECT_TRUE(At(s.roundBanner->transform, s.roundStart));
    s.e.Simulate(1.4f);
    EXPECT_TRUE(At(s.roundBanner->transform, s.roundStart));
    // At 2.6 s the level banner has had 1.1 s to move and the round banner only 0.6 s; half a
    // second later the second has arrived too.
    s.e.Simulate(1.2f);  // level banner moved at 1.5 s, round banner started at 2 s
    EXPECT_TRUE(At(s.levelBanner->transform, s.levelUp));
    EXPECT_FALSE(At(s.roundBanner->transform, s.roundUp));
    s.e.Simulate(0.5f);
    EXPECT_TRUE(At(s.roundBanner->transform, s.roundUp));
  }
  EXPECT_EQ(s.ui->countRound, 3);
  // No banner after the third round.
  s.roundBanner->gameObject->SetActive(false);
  s.ui->NextRound();
  EXPECT_EQ(s.ui->countRound, 3);
  EXPECT_EQ(s.roundBanner->text, "ROUND 3/3");
  EXPECT_FALSE(s.roundBanner->gameObject->ActiveSelf());
}

TEST_F(ScreensTest, WinStoresBeforeTheWaitAndShowsTheScreenTwoSecondsLater) {
  MatchScene s;
  s.Start();
  // No frame passes between this line and the checks, so Win has to store and report the result
  // before its first wait.
  s.Player()->StartCoroutine(s.ui->Win());
  EXPECT_EQ(Data_LoaderController::GetInt("indexBuild"), 1);
  EXPECT_EQ(Data_LoaderController::GetInt("level"), 2);
  ASSERT_EQ(s.Finishes().size(), 1u);
  EXPECT_EQ(s.Finishes()[0].Text("result"), "win");
  // 1.95 s and then 2.05 s in all: the two checks close in on the two-second wait from both sides.
  s.e.Simulate(1.95f);
  EXPECT_FALSE(s.winScreen->ActiveSelf());
  s.e.Simulate(0.1f);
  EXPECT_TRUE(s.winScreen->ActiveSelf());
  EXPECT_FALSE(s.loseScreen->ActiveSelf());
}

// The counters at the largest 32-bit value: the next level and the next win wrap around to the
// smallest, as the stored text always read, with no signed overflow on the way (the sanitizer
// build stops at one).
TEST_F(ScreensTest, CountersAtTheLargest32BitValueWrapAround) {
  // Start adds one to levelCount and Win adds one to level, so 2147483647 becomes -2147483648 in
  // each; the banner is set before the win and still shows the old level.
  const std::int32_t largest = std::numeric_limits<std::int32_t>::max();
  Data_LoaderController::SetInt("levelCount", largest);
  Data_LoaderController::SetInt("level", largest);
  MatchScene s;
  s.Start();
  EXPECT_EQ(s.level->levelCount, std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(Data_LoaderController::GetInt("levelCount"), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(s.levelBanner->text, "LEVEL 2147483647");
  s.Player()->StartCoroutine(s.ui->Win());
  EXPECT_EQ(Data_LoaderController::GetInt("level"), std::numeric_limits<std::int32_t>::min());
}

// While progress is not being saved the player sees it in a line at the top of the screen.
TEST_F(ScreensTest, AFailedSaveShowsAStatusLineUntilASaveWorksAgain) {
  TestDirectory dir;
  // Locals go in reverse order, so the store is destroyed before the file system and the directory
  // it was opened on.
  FaultyFileSystem faulty;
  std::string error;
  std::unique_ptr<PreferenceStore> store = PreferenceStore::Open(dir.Path(), error, faulty);
  ASSERT_TRUE(store) << error;
  Data_LoaderController::Attach(store.get());
  Data_LoaderController::Init();
  MatchScene s;
  s.Start();
  s.e.Step();
  EXPECT_EQ(s.e.FindByName("SaveStatus"), nullptr) << "no line while saving works";

  LogCapture log;
  // One fault is set up, so the save of 9 fails with a full disk and the save of 10 below goes
  // through.
  faulty.FailNth(1, ENOSPC);
  Data_LoaderController::SetInt("levelCount", 9);
  s.e.Step();
  GameObject* line = s.e.FindByName("SaveStatus");
  ASSERT_NE(line, nullptr);
  EXPECT_TRUE(line->ActiveSelf());
  EXPECT_EQ(line->GetComponent<Text>()->text, "Progress could not be saved (see the log)");

  Data_LoaderController::SetInt("levelCount", 10);
  s.e.Step();
  // The pointer found earlier is used again: the line is hidden, not destroyed.
  EXPECT_FALSE(line->ActiveSelf());
  Data_LoaderController::Attach(nullptr);
}

TEST_F(ScreensTest, SavingTurnedOffShowsWhyForTheWholeRun) {
  TestDirectory dir;
  std::string error;
  std::unique_ptr<PreferenceStore> store = PreferenceStore::Open(dir.Path(), error);
  ASSERT_TRUE(store) << error;
  store->TurnSavingOff("test");
  Data_LoaderController::Attach(store.get());
  Data_LoaderController::Init();
  MatchScene s;
  s.Start();
  s.e.Step();
  GameObject* line = s.e.FindByName("SaveStatus");
  ASSERT_NE(line, nullptr);
  EXPECT_NE(line->GetComponent<Text>()->text.find("not saved this run"), std::string::npos);
  Data_LoaderController::Attach(nullptr);
}

TEST_F(ScreensTest, LoseStoresNothingAndShowsTheScreenTwoSecondsLater) {
  MatchScene s;
  s.Start();
  s.Opponent(2)->StartCoroutine(s.ui->Lose());
  // HasKey tells a key that was never written from one that holds 0.
  EXPECT_FALSE(Data_LoaderController::HasKey("indexBuild"));
  EXPECT_EQ(Data_LoaderController::GetInt("level"), 1);
  ASSERT_EQ(s.Finishes().size(), 1u);
  EXPECT_EQ(s.Finishes()[0].Text("result"), "lose");
  s.e.Simulate(1.95f);
  EXPECT_FALSE(s.loseScreen->ActiveSelf());
  s.e.Simulate(0.1f);
  EXPECT_TRUE(s.loseScreen->ActiveSelf());
  EXPECT_FALSE(s.winScreen->ActiveSelf());
}

TEST(TouchController, ShippedAssetIsTheBuiltInTextAndCallbacksFollowTheReceiver) {
  // With exceptions off, bad text gives a discarded value. The comparison is between parsed
  // values, so spacing and key order may differ from the built-in text but array order may not.
  nlohmann::json shipped = nlohmann::json::parse(ShippedTouchAsset(), nullptr, false);
  ASSERT_FALSE(shipped.is_discarded());
  EXPECT_EQ(shipped, nlohmann::json::parse(TouchController::kAssetJson));

  Engine e;
  TouchController touch(e);
  ASSERT_NE(touch.Touch().TouchInput(), nullptr);
  EXPECT_EQ(touch.Touch().Get(), touch.asset()->FindActionMap("Touch"));
  EXPECT_EQ(touch.Actions().size(), 1u);
  EXPECT_TRUE(touch.Contains(touch.Touch().TouchInput()));
  std::vector<std::string> paths;
  for (const InputBinding& b : touch.Touch().TouchInput()->bindings) paths.push_back(b.path);
  EXPECT_EQ(paths, (std::vector<std::string>{"<Touchscreen>/primaryTouch", "<Mouse>/press"}));

  struct Receiver : ITouchActions {
    std::vector<InputActionPhase> phases;
    void OnTouchInput(const InputActionCallbackContext& c) override { phases.push_back(c.phase); }
  } first, second;
  touch.Enable();
  EXPECT_TRUE(touch.Touch().enabled());
  auto tap = [&] {
    InputSystem::Of(e).PointerDown(PointerDevice::Mouse, {1, 1});
    e.Step();
    InputSystem::Of(e).PointerUp(PointerDevice::Mouse, {1, 1});
    e.Step();
  };
  // Each SetCallbacks replaces the receiver before it. If the old one stayed subscribed, `first`
  // would hold six phases after three taps instead of two.
  touch.Touch().SetCallbacks(&first);
  tap();
  touch.Touch().SetCallbacks(&second);
  tap();
  touch.Touch().SetCallbacks(nullptr);
  tap();
  const std::vector<InputActionPhase> one = {InputActionPhase::Started, InputActionPhase::Performed};
  EXPECT_EQ(first.phases, one);
  EXPECT_EQ(second.phases, one);
  touch.Disable();
  EXPECT_FALSE(touch.Touch().enabled());
}
