/*
 * Drives the Scoreboard and checks its targets, shares, places and panel texts. Most tests use a
 * match without characters and call UpdateScore() themselves, so that no drop-out interferes; the
 * others credit real characters to check the link to the level controller. A report from slot 0
 * that reaches the target opens the next round, while one from another slot is noted in
 * idPlayerLevelComplete until then. The block count of a site sets the targets, so it has to be in
 * place before any score is reported.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "match/MatchScene.h"

using namespace match_test;

namespace {

/// A match without characters: the scoreboard is driven directly and the round logic has nobody
/// to drop, so rounds simply advance.
MatchOptions Nobody() {
  // Without characters there are no plots and hence no sites to count. The tests set the block
  // count by hand and must not use Credit(), which needs a character.
  MatchOptions o;
  o.characters = {};
  return o;
}

// The count is the panel's first child because MatchScene creates it before the name and the
// marker.
std::string CountText(const MatchScene& s, size_t slot) {
  return s.panels[slot]->transform->GetChild(0)->gameObject->GetComponent<Text>()->text;
}

}  // namespace

class ScoreboardTest : public MatchTest {};

// The shares are 50, 35 and 15 percent of the whole site, with fractions cut: 30 slots give 15, 10
// (from 10.5) and 4 (from 4.5). Round 4 repeats the third target.
TEST_F(ScoreboardTest, TargetsAreShareOfOneSiteAndRoundFourKeepsTheThird) {
  struct Case {
    int slots;
    std::vector<int> targets;  // rounds 1..4
  } cases[] = {{100, {50, 35, 15, 15}}, {30, {15, 10, 4, 4}}, {6, {3, 2, 0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slots);
    MatchScene s(Nobody());
    s.Start();
    // Set after the start, which had no site to take the number from.
    s.board->countBlocksInBuild(c.slots);
    std::vector<std::string> order;
    s.board->eventNextRound.Add([&] { order.push_back("next " + std::to_string(s.board->round)); });
    s.board->eventUpdateSlider.Add([&] { order.push_back("slider " + std::to_string(s.board->round)); });
    std::vector<int> targets;
    for (int round = 1; round <= 4; ++round) {
      EXPECT_EQ(s.board->round, round);
      EXPECT_EQ(CountText(s, 3), "0/" + std::to_string(s.board->countBlocksInRound));
      targets.push_back(s.board->countBlocksInRound);
      s.board->UpdateScore(0, s.board->countBlocksInRound);  // the player's character completes it
    }
    EXPECT_EQ(targets, c.targets);
    EXPECT_EQ(s.board->round, 4);
    // The next-round event comes with the old round, the slider event after the target moved on;
    // in round 4 only the next-round event is raised.
    EXPECT_EQ(order, (std::vector<std::string>{"next 1", "slider 2", "next 2", "slider 3", "next 3",
                                               "slider 4", "next 4"}));
  }
}

TEST_F(ScoreboardTest, PanelsStartAtZeroOfTheFirstSitesTargetInSlotOrder) {
  MatchOptions o;
  o.slots = 100;
  MatchScene s(o);
  s.Start();
  EXPECT_EQ(s.board->countBlocksInBuild(), 100);
  EXPECT_EQ(s.board->countBlocksInRound, 50);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(CountText(s, i), "0/50");
  EXPECT_EQ(s.board->podiumPlacements, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(s.board->GetWinner(), "Blue");
}

// The share is rounded to one decimal, with halves going to the even digit, and the score then
// drops that decimal. For 3 of 16 the exact 18.75 becomes 18.8 and the score 18; for 1 of 16 the
// exact 6.25 becomes 6.2 and the score 6.
TEST_F(ScoreboardTest, ShareRoundsHalvesToEvenAndCutsTheDecimal) {
  struct Case {
    int num, target;
    int score;
    float percent;
  } cases[] = {
      {20, 40, 50, 50.0f},   {1, 3, 33, 33.3f},  {13, 40, 32, 32.5f},  // 325 stays, the cut drops .5
      {44, 40, 110, 110.0f},                                           // not capped
      {1, 16, 6, 6.2f},      {3, 16, 18, 18.8f}, {5, 16, 31, 31.2f},   // x = 62.5, 187.5, 312.5 exactly
      {0, 7, 0, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.num) + " of " + std::to_string(c.target));
    MatchScene s(Nobody());
    s.Start();
    s.board->countBlocksInBuild(c.target * 2);  // round 1 takes half
    ASSERT_EQ(s.board->countBlocksInRound, c.target);
    // Slot 1 is used because a full share from slot 0 would open round 2 and reset the panels
    // before they are read.
    s.board->UpdateScore(1, c.num);
    EXPECT_EQ(s.board->scores[1], c.score);
    EXPECT_FLOAT_EQ(s.board->GetPercentPlayer(c.num), c.percent);
    EXPECT_EQ(CountText(s, 1), std::to_string(c.num) + "/" + std::to_string(c.target));
  }
}

// A target of 0 has no quotient to compute, so any number of bricks, even none, counts as 100
// percent.
TEST_F(ScoreboardTest, TargetZeroCountsAsFullShareAndReachesAtOnce) {
  MatchScene s(Nobody());
  s.Start();
  s.board->countBlocksInBuild(1);  // every target rounds down to 0
  ASSERT_EQ(s.board->countBlocksInRound, 0);
  EXPECT_FLOAT_EQ(s.board->GetPercentPlayer(0), 100.0f);
  EXPECT_FLOAT_EQ(s.board->GetPercentPlayer(5), 100.0f);
  s.board->UpdateScore(2, 0);
  EXPECT_EQ(s.board->scores[2], 100);
  EXPECT_EQ(CountText(s, 2), "0/0");
  EXPECT_EQ(s.board->idPlayerLevelComplete, (std::vector<int>{2}));
  // The player's report ends the round and empties the list, so slot 2 can be noted again in the
  // next one.
  s.board->UpdateScore(0, 0);
  EXPECT_EQ(s.board->round, 2);
  EXPECT_TRUE(s.board->idPlayerLevelComplete.empty());
}

// podiumPlacements holds the place of each slot, 0 being first. Slot 1 has the highest score, 5,
// but after one pass it is still second behind slot 0 with 4.
TEST_F(ScoreboardTest, OnePassOfPlacementsAndPanelsMoveOnUnscaledTime) {
  MatchScene s(Nobody());
  s.Start();
  s.board->scores = {4, 5, 3, 4};
  s.board->podiumPlacements = {2, 1, 0, 3};
  s.board->UpdatePlace();
  EXPECT_EQ(s.board->podiumPlacements, (std::vector<int>{0, 1, 3, 2}));  // one pass, not a full sort

  s.e.time.timeScale = 0;  // the panels move anyway
  s.e.Simulate(1.2f);
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    // The place picks the anchor, and the panel takes its x and y. The anchors lie at z 7, so a
    // panel still at z 0 shows that depth is left alone.
    Vector3 anchor = s.board->podiumTransforms[static_cast<size_t>(s.board->podiumPlacements[i])]
                         ->transform->GetPosition();
    EXPECT_TRUE(Vector3::ApproxEqual(s.panels[i]->transform->GetPosition(), {anchor.x, anchor.y, 0}));
  }
  // Kill() returns how many tweens it stopped; 0 means none was still running.
  EXPECT_EQ(s.e.tweens.Kill("Scores"), 0);  // all arrived

  // A score rising above the leader takes first place; the old leader moves down.
  s.board->scores = {4, 5, 0, 9};
  // Slots 3 and 0 trade places 0 and 2, while slot 1 keeps place 1.
  s.board->UpdatePlace();
  EXPECT_EQ(s.board->podiumPlacements, (std::vector<int>{2, 1, 3, 0}));
}

// The winner is the slot whose place is 0, here slot 1, and its name comes from the panel. If no
// slot holds place 0, the result is empty.
TEST_F(ScoreboardTest, WinnerIsTheNameInFirstPlace) {
  MatchScene s;
  s.Start();
  s.board->podiumPlacements = {2, 0, 1, 3};
  EXPECT_EQ(s.board->GetWinner(), "Red");
  s.board->podiumPlacements = {1, 2, 3, 1};
  EXPECT_EQ(s.board->GetWinner(), "");
}

// Bricks 10, 11 and 12 all meet the target, but just the first of them is reported. The score
// keeps rising regardless: 12 of 10 gives 120.
TEST_F(ScoreboardTest, OpponentPastTheTargetIsReportedOncePerRound) {
  MatchScene s;  // 20 slots: target 10
  s.Start();
  s.Credit(2, 12);
  EXPECT_EQ(s.board->idPlayerLevelComplete, (std::vector<int>{2}));
  EXPECT_EQ(s.level->countEndPlayer, 2);  // raised once
  EXPECT_TRUE(s.Opponent(2)->isWait);
  EXPECT_EQ(s.board->scores[2], 120);

  // Next round: the slot may be reported again.
  s.Character(0)->countBricks = 50;
  s.Character(2)->countBricks = 50;
  s.Character(3)->countBricks = 50;
  s.Credit(0, 10);
  EXPECT_FALSE(s.Opponent(2)->isWait);
  EXPECT_EQ(s.level->countEndPlayer, 1);
  EXPECT_EQ(s.Character(2)->numBuildBlock, 2);  // 12 - 10 carried over
  // Together with the 2 carried over these 5 make exactly 7, which is 35 percent of 20.
  s.Credit(2, 5);                               // target 7
  EXPECT_EQ(s.board->idPlayerLevelComplete, (std::vector<int>{2}));
  EXPECT_EQ(s.level->countEndPlayer, 2);
}

TEST_F(ScoreboardTest, DisabledPanelShowsTheMarkerUntilTheNextReport) {
  MatchScene s(Nobody());
  s.Start();
  s.board->countBlocksInBuild(20);
  s.board->UpdateScore(0, 10);  // round 2
  s.board->DisablePlayer(3);
  EXPECT_EQ(s.board->scores[3], -2);
  EXPECT_EQ(s.panels[3]->GetComponent<Image>()->sprite, "cross");
  EXPECT_TRUE(s.panels[3]->transform->Find("Disable")->gameObject->ActiveSelf());
  s.board->UpdateScore(3, 1);
  EXPECT_EQ(s.board->scores[3], 14);  // 1 of 7
}
