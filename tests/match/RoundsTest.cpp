/*
 * Plays rounds to their end and checks who drops out, who wins or loses, and what is reported.
 * Credit() delivers bricks until a character reaches the round's target, while SetTotals() fixes
 * beforehand who has delivered the fewest. A round ends when the player's character reaches the
 * target; opponents who get there earlier wait, unless all of them are done and the player has the
 * fewest, which loses the level at once. Effects, removals and end screens follow after delays, so
 * the tests check the immediate state first and then let time pass with Simulate().
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/building/AnimationObject.h"
#include "match/MatchScene.h"

using namespace match_test;

namespace {

/// Sets the delivered-bricks totals, slot by slot (the drop-out criterion).
void SetTotals(MatchScene& s, std::vector<int> totals) {
  // The position in the list is the slot, and a character must exist for each entry. Totals are
  // set apart from numBuildBlock, the progress within the round, so they decide the drop-out
  // without bringing anyone nearer to the target.
  for (size_t i = 0; i < totals.size(); ++i) s.Character(static_cast<int>(i))->countBricks = totals[i];
}

/// Whether the explosion effect stands over the site of `c`.
bool Exploded(MatchScene& s, Color c) {
  // The effect is expected one unit above the site's origin. Objects already marked for
  // destruction are skipped, so an effect on its way out does not count.
  Vector3 at = s.SiteOf(c)->transform->GetPosition() + Vector3(0, 1, 0);
  for (GameObject* o : s.e.Objects())
    if (o && !o->IsPendingDestroy() && o->name == "FxExplosion" &&
        Vector3::ApproxEqual(o->transform->GetPosition(), at))
      return true;
  return false;
}

// The effect object is inactive in the template, so being active means the landmark's show has
// begun. Call this with the landmark option set, as other templates have no "Fx" child to find.
bool ShowPlayed(MatchScene& s, Color c) {
  return s.SiteOf(c)->transform->Find("Fx")->gameObject->ActiveSelf();
}

}  // namespace

class RoundsTest : public MatchTest {};

TEST_F(RoundsTest, FewestDeliveredDropsOutAndTiesGoToTheEarlierCharacter) {
  MatchScene s;  // 20 slots: target 10
  s.Start();
  SetTotals(s, {12, 5, 5, 9});  // red and green tie; red comes first
  // Half of 20 slots is 10, so the tenth brick reaches the target and ends the round within this
  // call.
  s.Credit(0, 10);
  EXPECT_EQ(s.PlayersLeft(), (std::vector<int>{0, 2, 3}));
  EXPECT_TRUE(s.Opponent(1)->isLose);
  EXPECT_FALSE(s.Opponent(2)->isLose);
  EXPECT_TRUE(Exploded(s, kRed));
  EXPECT_FALSE(Exploded(s, kGreen));
  EXPECT_TRUE(s.panels[1]->transform->Find("Disable")->gameObject->ActiveSelf());
  EXPECT_EQ(s.board->round, 2);
  EXPECT_EQ(s.level->countEndPlayer, 1);
  // The dropped opponent is removed 3 s later.
  Ref<GameObject> red(s.Character(1)->gameObject);
  // Simulating slightly more than the 3 s delay lets the removal happen; the reference then tests
  // false.
  s.e.Simulate(3.1f);
  EXPECT_FALSE(red);
}

// A character still in the match gets the blocks it lacks laid on its site when the round ends.
// With a target of 10, green at 4 gets 6, red at 12 gets none, and yellow, who drops out, gets
// none either.
TEST_F(RoundsTest, RoundEndTopsUpTheSitesOfCharactersBelowTheTarget) {
  MatchScene s;
  s.Start();
  SetTotals(s, {30, 20, 10, 2});       // yellow drops
  s.Character(1)->numBuildBlock = 12;  // already past the target: nothing added
  s.Character(2)->numBuildBlock = 4;   // lacks 6
  s.Credit(0, 10);
  // Credit() counts bricks without laying blocks, so indexBrick shows the top-up alone. Blue stays
  // at 0 despite its ten deliveries.
  EXPECT_EQ(s.SiteOf(kBlue)->indexBrick, 0);
  EXPECT_EQ(s.SiteOf(kRed)->indexBrick, 0);
  EXPECT_EQ(s.SiteOf(kGreen)->indexBrick, 6);
  EXPECT_EQ(s.SiteOf(kYellow)->indexBrick, 0);
  EXPECT_TRUE(Exploded(s, kYellow));
  // Topping up credits nobody.
  EXPECT_EQ(s.Character(2)->countBricks, 10);
  // Green starts the next round at 0; the 6 it lacked are not held against it.
  EXPECT_EQ(s.Character(2)->numBuildBlock, 0);
}

TEST_F(RoundsTest, OpponentsFirstAndPlayerFewestLosesTheLevelAtOnce) {
  MatchScene s;
  s.Start();
  SetTotals(s, {1, 8, 9, 10});
  s.Credit(1, 10);
  s.Credit(2, 10);
  // Being behind is not enough for the player to lose. The level is decided when the last opponent
  // reaches the target.
  EXPECT_FALSE(s.Player()->isLose);  // one opponent still short
  s.Credit(3, 10);
  EXPECT_TRUE(s.Player()->isLose);
  EXPECT_EQ(s.PlayersLeft(), (std::vector<int>{0, 1, 2, 3}));  // nobody removed
  for (int slot = 1; slot <= 3; ++slot) EXPECT_TRUE(s.Opponent(slot)->isWait) << slot;
  // The level ends without a regular round end, so there is no top-up, no explosion and no step to
  // round 2.
  for (const auto& site : s.level->builds) EXPECT_EQ(site->indexBrick, 0);
  for (Color c : {kBlue, kRed, kGreen, kYellow}) EXPECT_FALSE(Exploded(s, c));
  EXPECT_EQ(s.board->round, 1);
  ASSERT_EQ(s.Finishes().size(), 1u);
  EXPECT_EQ(s.Finishes()[0].Text("result"), "lose");
  EXPECT_FALSE(s.loseScreen->ActiveSelf());
  s.e.Simulate(2.05f);
  EXPECT_TRUE(s.loseScreen->ActiveSelf());
  for (int slot = 1; slot <= 3; ++slot) EXPECT_TRUE(s.Opponent(slot)->isWait) << slot;
}

// The same order of arrival as in the previous test, but green has the fewest. The player can
// still survive the round, so it stays open until the player's own tenth brick, and green drops
// out then.
TEST_F(RoundsTest, OpponentsFirstAndAnOpponentFewestWaitForThePlayer) {
  MatchScene s;
  s.Start();
  SetTotals(s, {30, 30, 1, 30});
  for (int slot = 1; slot <= 3; ++slot) s.Credit(slot, 10);
  EXPECT_FALSE(s.Player()->isLose);
  EXPECT_EQ(s.PlayersLeft(), (std::vector<int>{0, 1, 2, 3}));
  // The counter starts at 1 and rises by one for each opponent that finishes: 1 + 3 = 4.
  EXPECT_EQ(s.level->countEndPlayer, 4);
  EXPECT_TRUE(s.Finishes().empty());
  s.Credit(0, 10);
  EXPECT_EQ(s.PlayersLeft(), (std::vector<int>{0, 1, 3}));
  EXPECT_FALSE(s.Opponent(1)->isWait);  // running again
  EXPECT_FALSE(s.Opponent(3)->isWait);
  EXPECT_TRUE(Exploded(s, kGreen));
}

// A match of n characters takes n - 1 rounds, one drop-out in each. The last one left is known at
// once, but its landmark show and win flag come a quarter of a second later, measured on unscaled
// time.
TEST_F(RoundsTest, LastCharacterLeftWinsAfterAQuarterSecondOfUnscaledTime) {
  struct Case {
    const char* name;
    std::vector<CharacterSetup> characters;
    int winner;  // slot
  } cases[] = {
      {"four characters, player left", FourCharacters(), 0},
      {"four characters, opponent left", FourCharacters(), 3},
      {"three characters, player left", {{"Blue", kBlue, 0}, {"Red", kRed, 1}, {"Green", kGreen, 2}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Data_LoaderController::Attach(nullptr);
    MatchOptions o;
    o.landmark = true;
    o.characters = c.characters;
    MatchScene s(o);
    s.Start();
    const size_t n = c.characters.size();
    // Opponents drop out in slot order: 1 first; the player is the last to go when it loses.
    for (size_t i = 0; i < n; ++i) s.Character(static_cast<int>(i))->countBricks = 100 + static_cast<int>(i);
    // Opponents hold 101, 102 and 103. With 1000 the player outlasts them all; with 150 it
    // survives the early rounds until its total is cleared before the last one.
    s.Character(0)->countBricks = c.winner == 0 ? 1000 : 150;
    std::vector<std::string> banners;
    for (size_t round = 1; round < n; ++round) {
      EXPECT_FALSE(s.level->IsMatchOver());
      // At quarter speed a scaled delay of 0.25 s would take a full second, and the check after
      // 0.3 s would fail.
      if (round == n - 1) s.e.time.timeScale = 0.25f;  // the last delays run on unscaled time
      if (c.winner != 0 && round == n - 1) s.Character(0)->countBricks = 0;
      // Delivers exactly what is missing, since bricks beyond an earlier target may have been
      // carried into this round.
      s.Credit(0, s.board->countBlocksInRound - s.Character(0)->numBuildBlock);
      banners.push_back(s.roundBanner->text);
    }
    // With three characters the match is over after two rounds, yet the banner has already moved
    // on to the third.
    const std::vector<std::string> expected =
        n == 4 ? std::vector<std::string>{"ROUND 2/3", "ROUND 3/3", "ROUND 3/3"}
               : std::vector<std::string>{"ROUND 2/3", "ROUND 3/3"};
    EXPECT_EQ(banners, expected);  // no banner after the third round
    EXPECT_EQ(s.PlayersLeft(), (std::vector<int>{c.winner}));
    EXPECT_TRUE(s.level->IsMatchOver());

    const Color winnerColor = c.characters[static_cast<size_t>(c.winner)].color;
    auto won = [&] { return c.winner == 0 ? s.Player()->isWin : s.Opponent(c.winner)->isWin; };
    // The two steps lie on either side of the 0.25 s delay: 0.2 s is too early and 0.3 s in total
    // is late enough.
    s.e.Simulate(0.2f);  // unscaled
    EXPECT_FALSE(ShowPlayed(s, winnerColor));
    EXPECT_FALSE(won());
    s.e.Simulate(0.1f);
    EXPECT_TRUE(ShowPlayed(s, winnerColor));
    EXPECT_TRUE(won());
    for (const CharacterSetup& other : c.characters) {
      if (!(other.color == winnerColor)) {
        EXPECT_FALSE(ShowPlayed(s, other.color)) << other.name;
      }
    }

    // Back at full speed, the 2.05 s below are the same on the scaled and the unscaled clock.
    s.e.time.timeScale = 1;
    ASSERT_EQ(s.Finishes().size(), 1u);
    EXPECT_EQ(s.Finishes()[0].Text("result"), c.winner == 0 ? "win" : "lose");
    s.e.Simulate(2.05f);
    EXPECT_EQ(s.winScreen->ActiveSelf(), c.winner == 0);
    EXPECT_EQ(s.loseScreen->ActiveSelf(), c.winner != 0);
  }
}

// Reaching the target does not protect the player: it ends the round itself and is still the one
// with the fewest bricks.
TEST_F(RoundsTest, PlayerDroppedAtItsOwnRoundEndWithTwoOpponentsLeftLosesOnce) {
  MatchScene s;
  s.Start();
  SetTotals(s, {0, 50, 60, 70});
  s.Credit(0, 10);
  EXPECT_TRUE(s.Player()->isLose);
  EXPECT_EQ(s.PlayersLeft(), (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(Exploded(s, kBlue));
  // The player's drop-out ends the match even though three opponents remain in the list.
  EXPECT_TRUE(s.level->IsMatchOver());
  // Later targets reached change nothing more.
  s.Credit(1, 10);
  s.Credit(2, 10);
  s.Credit(3, 10);
  s.Credit(0, 10);
  EXPECT_EQ(s.PlayersLeft(), (std::vector<int>{1, 2, 3}));
  s.e.Simulate(2.05f);
  EXPECT_TRUE(s.loseScreen->ActiveSelf());
  EXPECT_FALSE(s.winScreen->ActiveSelf());
  ASSERT_EQ(s.Finishes().size(), 1u);
  EXPECT_EQ(s.Finishes()[0].Text("result"), "lose");
}

TEST_F(RoundsTest, SixSlotSiteEndsTheRoundOfTargetZeroOnce) {
  // Targets 3, 2 and 0: round 3 is reached by the report that opens it, and every report sent back
  // by its own events reaches it again.
  MatchOptions o;
  o.slots = 6;
  MatchScene s(o);
  s.Start();
  SetTotals(s, {100, 10, 20, 30});
  int nextRounds = 0;
  s.board->eventNextRound.Add([&] { ++nextRounds; });
  s.Credit(0, 3);
  EXPECT_EQ(s.board->round, 2);
  // Two blocks meet the target of round 2. Round 3 then needs 0 blocks, so the player's 0 already
  // meets it and the round ends inside the same call.
  s.Credit(0, 2);  // ends round 2, which opens and ends round 3
  EXPECT_EQ(s.level->roundsCompleted, 3);
  // One drop-out per round, lowest total first (10, 20, 30). A repeated report that counted twice
  // would show up here as an extra entry.
  EXPECT_EQ(s.level->dropouts, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(s.PlayersLeft(), (std::vector<int>{0}));
  EXPECT_EQ(s.board->round, 4);
  EXPECT_EQ(nextRounds, 4);  // rounds 2, 3 and once for round 4
  s.Credit(0, 2);            // later deliveries end nothing
  EXPECT_EQ(nextRounds, 4);
  s.e.Simulate(0.3f);
  EXPECT_TRUE(s.Player()->isWin);
}

// The time is cut to whole seconds, not rounded: 95.7 gives 95 and 0.4 gives 0. Progress is 100
// for a win and 0 for a loss.
TEST_F(RoundsTest, LevelFinishCarriesTheWholeSecondsSincePlacementOncePerLevel) {
  struct Case {
    bool win;
    double elapsed;  // [s]
    int time, progress;
  } cases[] = {{true, 95.7, 95, 100}, {false, 95.7, 95, 0}, {true, 0.4, 0, 100}, {false, 12.0, 12, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.win ? "win " : "lose ") + std::to_string(c.elapsed));
    Data_LoaderController::Attach(nullptr);
    MatchScene s;
    s.Start();
    // Moves the moment of placement into the past, which yields the elapsed time without
    // simulating it.
    s.level->time = static_cast<float>(s.e.time.time - c.elapsed);
    // The end sequence may start twice; the report goes out once.
    for (int i = 0; i < 2; ++i) s.level->StartCoroutine(c.win ? s.ui->Win() : s.ui->Lose());
    // Both outcomes are called directly as well. The first result must stand, whichever it was.
    s.level->Win();
    s.level->Lose();
    auto finishes = s.Finishes();
    ASSERT_EQ(finishes.size(), 1u);
    const auto& f = finishes[0];
    // One letter per parameter in the order they are sent, so a changed type or a swapped pair of
    // different types fails even if the values match.
    EXPECT_EQ(f.Types(), "isisibsssiii");
    EXPECT_EQ(f.Int("level_number"), 1);
    EXPECT_EQ(f.Text("level_name"), "level 1");
    EXPECT_EQ(f.Int("level_count"), 1);
    EXPECT_EQ(f.Text("level_diff"), "easy");
    EXPECT_EQ(f.Text("level_type"), "normal");
    EXPECT_EQ(f.Text("game_mode"), "classic");
    EXPECT_EQ(f.Text("result"), c.win ? "win" : "lose");
    EXPECT_EQ(f.Int("time"), c.time);
    EXPECT_EQ(f.Int("progress"), c.progress);
    EXPECT_EQ(f.Int("continue"), 0);
  }
}
