/*
 * Checks what a character does with bricks: stacking, handing over, building, and dropping them on
 * a fall or a loss, along with the scores it reports. A test adds a character to a loaded scene
 * and steps one frame, in which the character reads its body colour and subscribes to the
 * scoreboard if there is one. Bricks then reach the stack by the same path as in play, from a
 * contact through the field's listener. Tests that need rounds start from ScoredScene, the others
 * from a plain BricksScene.
 */
#include <gtest/gtest.h>

#include "BricksScene.h"
#include "game/characters/EnemyController.h"
#include "game/characters/PlayerController.h"
#include "game/match/LevelController.h"
#include "game/match/Scoreboard.h"
#include "game/match/UIManager.h"
#include "platform/core/Quaternion.h"

using namespace bricks_test;

namespace {

/// Takes `n` field bricks of the character's colour through the field's listener.
void Take(BricksScene& s, PlayerInventory& who, int n) {
  // Looks the brick up anew each time, because a picked-up brick leaves its cell. The field must
  // hold at least n bricks of the colour, and a 9 by 7 field starts with three of each. The
  // assertion below ends only this helper, not the test that called it.
  for (int i = 0; i < n; ++i) {
    Brick* b = s.FieldBrick(who.Color());
    ASSERT_NE(b, nullptr);
    b->TriggerContact(*who.gameObject);
  }
}

TEST(PlayerInventory, InitReadsTheBodyColourAndWritesItsDim) {
  BricksScene s;
  s.Load({0, 0});
  PlayerInventory* inv = s.AddCharacter({"Red", kRed, 1, {}});
  // The colour is read during this frame, so the checks have to come after it.
  s.e.Step();
  EXPECT_EQ(inv->Color(), kRed);
  EXPECT_EQ(inv->GetMaterial()->GetColor("_ColorDim"), ColorsController::DimColor(kRed));
  EXPECT_TRUE(inv->_bricks.empty());
}

TEST(PlayerInventory, StackRisesAlongWorldUpWhateverTheAnchorsTurn) {
  BricksScene s;
  s.Load({9, 7});
  PlayerInventory* inv = s.AddCharacter({"Red", kRed, 1, {20, 0, 3}});
  // Tip the character over: the anchor's own up no longer points up.
  inv->transform->SetRotation(Quaternion::Euler(Vector3{0, 30, 90}));
  s.e.Step();
  Transform* anchor = inv->_bricksTowerTransform.Get();
  // Each brick sits 0.388 above the one before, so the third is at 2 * 0.388 = 0.776.
  const float heights[] = {0.0f, 0.388f, 0.776f};
  for (float h : heights) {
    Take(s, *inv, 1);
    Brick* top = inv->_bricks.back().Get();
    // Measured in world space. Stacking along the tipped anchor's own up would show as an offset
    // in x or z.
    Vector3 offset = top->transform->GetPosition() - anchor->GetPosition();
    EXPECT_NEAR(offset.x, 0, 1e-5f);
    EXPECT_NEAR(offset.y, h, 1e-5f);
    EXPECT_NEAR(offset.z, 0, 1e-5f);
    EXPECT_EQ(top->transform->GetParent(), anchor);
    // Only the position follows world up; the brick's rotation is that of the anchor.
    EXPECT_TRUE(Vector3::ApproxEqual(top->transform->GetLocalEulerAngles(), Vector3::Zero()));
  }
  // The stack rides on the anchor from then on.
  Vector3 before = inv->_bricks[0]->transform->GetPosition();
  // Moves the character only. The bricks follow as children of the anchor, without another frame.
  inv->transform->SetPosition(inv->transform->GetPosition() + Vector3(5, 0, 0));
  EXPECT_TRUE(Vector3::ApproxEqual(inv->_bricks[0]->transform->GetPosition(), before + Vector3(5, 0, 0)));
}

TEST(PlayerInventory, NullBrickEmptyStackAndHandOver) {
  BricksScene s;
  s.Load({9, 7});
  PlayerInventory* inv = s.AddCharacter({"Green", kGreen, 2, {}});
  s.e.Step();
  {
    LogCapture log;
    inv->AddBrick(nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error, "Brick is null"), 1);
  }
  EXPECT_TRUE(inv->_bricks.empty());
  EXPECT_EQ(inv->RemoveBrick(), nullptr);
  EXPECT_TRUE(inv->GetBrick().empty());

  Take(s, *inv, 3);
  // Remembers the order from bottom to top, since the calls below take bricks out of the list.
  std::vector<Brick*> stack;
  for (auto& b : inv->_bricks) stack.push_back(b.Get());
  EXPECT_EQ(inv->RemoveBrick(), stack[2]);
  EXPECT_EQ(stack[2]->transform->GetParent(), inv->_bricksTowerTransform.Get());  // left where it was
  // Hands over the whole rest of the stack, bottom first, and empties it. The bricks stay parented
  // to the anchor, so detaching them is left to the caller.
  std::vector<Ref<Brick>> handed = inv->GetBrick();
  ASSERT_EQ(handed.size(), 2u);
  EXPECT_EQ(handed[0].Get(), stack[0]);
  EXPECT_EQ(handed[1].Get(), stack[1]);
  EXPECT_TRUE(inv->_bricks.empty());
  EXPECT_EQ(stack[0]->transform->GetParent(), inv->_bricksTowerTransform.Get());
}

/// A scoreboard with its round logic present but idle (no characters collected, no screens).
struct ScoredScene {
  // Characters are added after this constructor has run its frame, so each test needs one more
  // Step before they are subscribed.
  BricksScene s;
  Scoreboard* board = nullptr;
  ScoredScene() {
    s.Load({9, 7}, {}, [&](Engine& en) {
      board = en.CreateObject("Scoreboard")->AddComponent<Scoreboard>();
      en.CreateObject("Level")->AddComponent<LevelController>()->SetEnabled(false);
      en.CreateObject("UI")->AddComponent<UIManager>()->SetEnabled(false);
    });
    s.e.Step();
    // The three targets add up to the 20 blocks of the build.
    board->countBlocksInBuild(20);  // targets 10, 7, 3
  }
};

TEST(PlayerInventory, SubscribesBeforeTheFirstFrameAndLeavesWhenDisabled) {
  ScoredScene sc;
  PlayerInventory* inv = sc.s.AddCharacter({"Blue", kBlue, 0, {}});
  // Adding the component does not subscribe it yet; that happens within the next Step.
  EXPECT_FALSE(sc.board->eventNextRound.Contains(inv, &PlayerInventory::NextRound));
  sc.s.e.Step();
  EXPECT_TRUE(sc.board->eventNextRound.Contains(inv, &PlayerInventory::NextRound));
  EXPECT_TRUE(sc.board->eventUpdateSlider.Contains(inv, &PlayerInventory::UpdateSlider));
  inv->SetEnabled(false);
  // No listener is left at all, so the character was the only one on this board.
  EXPECT_FALSE(sc.board->eventNextRound.HasListeners());
  EXPECT_FALSE(sc.board->eventUpdateSlider.HasListeners());
}

TEST(PlayerInventory, BuildCreditsTheScoreboardBeforeCountBricksGrows) {
  ScoredScene sc;
  PlayerInventory* inv = sc.s.AddCharacter({"Blue", kBlue, 0, {}});
  sc.s.e.Step();
  inv->numBuildBlock = 9;
  inv->countBricks = 4;
  // A value that countBricks cannot have here, so it would show that the round never ended.
  int countAtRoundEnd = -1;
  // Runs inside Build, at the moment the round ends, and records the count as other listeners
  // would see it.
  sc.board->eventNextRound.Add([&] { countAtRoundEnd = inv->countBricks; });
  inv->Build();  // the tenth brick reaches the round-1 target of 10
  // Still 4: the score is reported, and the round ended, before countBricks goes up to 5.
  EXPECT_EQ(countAtRoundEnd, 4);
  EXPECT_EQ(inv->countBricks, 5);
  // Carried over into round 2: 10 - 10 = 0, reported against the new target of 7.
  EXPECT_EQ(inv->numBuildBlock, 0);
  EXPECT_EQ(sc.board->round, 2);
  EXPECT_EQ(sc.board->countBlocksInRound, 7);
  EXPECT_EQ(sc.board->scores[0], 0);

  // One block of 7 is 14.28 percent, and the board keeps the whole part, 14.
  inv->Build();
  EXPECT_EQ(inv->numBuildBlock, 1);
  EXPECT_EQ(inv->countBricks, 6);
  EXPECT_EQ(sc.board->scores[0], 14);  // 1 of 7
}

TEST(PlayerInventory, NextRoundCarriesTheSurplusButNeverBelowZero) {
  struct Case {
    int score, target, after, shown;
  };
  // The surplus is score minus target, held at 0: 7 - 10 gives 0 and 12 - 10 gives 2. It is shown
  // as a percentage of the target, so 2 of 10 is 20.
  for (const Case& c : {Case{7, 10, 0, 0}, Case{12, 10, 2, 20}, Case{10, 10, 0, 0}}) {
    ScoredScene sc;
    PlayerInventory* inv = sc.s.AddCharacter({"Red", kRed, 2, {}});
    sc.s.e.Step();
    inv->numBuildBlock = c.score;
    // Set by hand because NextRound is called directly here, without the board moving to another
    // round.
    sc.board->countBlocksInRound = c.target;
    inv->NextRound();
    EXPECT_EQ(inv->numBuildBlock, c.after) << c.score << " of " << c.target;
    EXPECT_EQ(sc.board->scores[2], c.shown);
  }
}

TEST(PlayerInventory, FailDropsTheStackNeutralWithThePickUpListener) {
  BricksScene s;
  s.Load({10, 10});
  PlayerInventory* inv = s.AddCharacter({"Red", kRed, 1, {20, 0, 0}});
  auto* enemy = inv->gameObject->AddComponent<EnemyController>();
  // Keeps the controller's own frame logic from running; Fail still sets its flags.
  enemy->SetEnabled(false);
  s.e.Step();
  // Needs five red bricks on the field. Each colour places between 4 and 7 of the 25, so this
  // depends on the layout of the scene's default seed.
  Take(s, *inv, 5);
  // Copies the references, because Fail empties the character's own list.
  std::vector<Ref<Brick>> dropped = inv->_bricks;
  std::vector<Vector3> where;
  for (auto& b : dropped) where.push_back(b->transform->GetPosition());

  inv->Fail();
  EXPECT_TRUE(enemy->isFail);
  EXPECT_TRUE(enemy->isDrop);
  EXPECT_TRUE(inv->_bricks.empty());
  for (size_t i = 0; i < dropped.size(); ++i) {
    Brick* b = dropped[i].Get();
    EXPECT_EQ(b->transform->GetParent(), nullptr);
    // Detaching keeps the world position, so the bricks start to drop from where they were
    // carried.
    EXPECT_TRUE(Vector3::ApproxEqual(b->transform->GetPosition(), where[i]));
    EXPECT_EQ(b->Color(), kGrey);
    EXPECT_EQ(b->GetMaterial(), s.palette->defaultMaterial);
    EXPECT_TRUE(b->OnPickUp.Contains(s.field, &BricksField::PickUpBrick));
    // The trail keeps the former carrier's colour until somebody claims the brick.
    EXPECT_EQ(b->trailRenderers[0]->startColor, kRed);
  }
}

TEST(PlayerInventory, FailTwiceDropsOnceAndTriggersTheFallOnce) {
  BricksScene s;
  s.Load({10, 10});
  PlayerInventory* inv = s.AddCharacter({"Blue", kBlue, 0, {20, 0, 0}});
  auto* player = inv->gameObject->AddComponent<PlayerController>();
  player->SetEnabled(false);
  auto* animator = inv->gameObject->AddComponent<Animator>();
  player->_animator = Ref<Animator>(animator);
  s.e.Step();
  Take(s, *inv, 2);
  std::vector<Ref<Brick>> first = inv->_bricks;
  inv->Fail();
  EXPECT_TRUE(player->isFail);
  EXPECT_TRUE(player->isDrop);
  inv->Fail();
  EXPECT_EQ(std::count(animator->TriggerHistory().begin(), animator->TriggerHistory().end(), "Fail"), 1);
  // A second listener would make one contact count as two pick-ups.
  for (auto& b : first) EXPECT_EQ(b->OnPickUp.ListenerCount(), 1);

  // Still guarded (in its get-up window): it does not fall again but still drops what it carries.
  player->isFail = false;
  Take(s, *inv, 1);
  Ref<Brick> again = inv->_bricks[0];
  inv->Fail();
  EXPECT_FALSE(player->isFail);
  EXPECT_TRUE(inv->_bricks.empty());
  EXPECT_EQ(again->Color(), kGrey);
  EXPECT_EQ(std::count(animator->TriggerHistory().begin(), animator->TriggerHistory().end(), "Fail"), 1);
}

TEST(PlayerInventory, LoseClearsTheFieldOfItsColourAndDropsTheStack) {
  ScoredScene sc;
  BricksScene& s = sc.s;
  PlayerInventory* inv = s.AddCharacter({"Red", kRed, 3, {20, 0, 0}});
  s.e.Step();
  Take(s, *inv, 1);
  std::vector<Ref<Brick>> carried = inv->_bricks;
  const int quota = s.Quota(kRed);
  // One red brick is carried, so 11 cells are full and 2 of them are red, which leaves 9 that Lose
  // must not touch.
  const int others = s.FullCells() - s.FieldCount(kRed);
  inv->Lose();
  EXPECT_EQ(s.FieldCount(kRed), 0);
  EXPECT_EQ(s.FullCells(), others);
  // The colour is not owed the bricks that were cleared away.
  EXPECT_EQ(s.Quota(kRed), quota);
  EXPECT_EQ(sc.board->scores[3], -3);  // out in round 1
  ASSERT_EQ(carried.size(), 1u);
  EXPECT_EQ(carried[0]->Color(), kGrey);
  EXPECT_TRUE(carried[0]->OnPickUp.Contains(s.field, &BricksField::PickUpBrick));
  EXPECT_TRUE(inv->_bricks.empty());
}

}  // namespace
