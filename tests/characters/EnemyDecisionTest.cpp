/*
 * Checks how an opponent picks its goals and how an obstacle finds its place. DecisionScene sets
 * up one red opponent with a given number of bricks and one red plot as its home. StartNearGoal
 * makes it choose at once, and Choices steps the engine and records each change of target. Tests
 * replace randomValue to fix the outcome of the coin toss.
 */
#include <gtest/gtest.h>

#include <vector>

#include "CharactersArena.h"

using namespace characters_test;

namespace {

// Home for the red opponent. Goals are compared with it exactly, so a choice counts as going home
// when it equals this position.
constexpr Vector3 kRedPlot{12, 0, 12};

struct DecisionScene {
  Arena arena;
  EnemyController* enemy = nullptr;
  PlayerInventory* inventory = nullptr;
  explicit DecisionScene(int bricks) {
    arena.Load({{kRed, kRedPlot}}, [&](Engine&) { enemy = arena.AddEnemy("Enemy", kRed, 1, {0, 0, -6}); });
    inventory = enemy->GetComponent<PlayerInventory>();
    arena.e.Step();  // the inventory reads its colour before its first frame
    arena.GiveBricks(*inventory, bricks);
  }
  /// Starts play with a goal right under the opponent, so it chooses as soon as its path is ready.
  void StartNearGoal() {
    // Standing on its goal counts as having arrived, so the opponent need not walk anywhere before
    // it chooses.
    enemy->target = enemy->transform->GetPosition();
    arena.ui->isStart = true;
  }
  /// Runs until the opponent has chosen `choices` goals (or the time is up); returns the goals.
  std::vector<Vector3> Choices(int choices, float seconds) {
    std::vector<Vector3> out;
    Vector3 last = enemy->target;
    // A choice shows up as a change of target, so drawing the same goal twice in a row is not
    // seen. Time is counted at 60 steps a second: 2 s allows 120 steps. The result can be shorter
    // than asked for.
    for (int i = 0; i < static_cast<int>(seconds * 60) && static_cast<int>(out.size()) < choices; ++i) {
      arena.e.Step();
      if (!(enemy->target == last)) out.push_back(enemy->target);
      last = enemy->target;
    }
    return out;
  }
};

}  // namespace

TEST(EnemyDecision, BeforePlayStartsTheAgentGetsNoDestination) {
  DecisionScene s(0);
  const Vector3 start = s.enemy->transform->GetPosition();
  s.arena.e.Simulate(2.0f);
  EXPECT_FALSE(s.enemy->m_Agent->HasPath());
  EXPECT_TRUE(Vector3::ApproxEqual(s.enemy->m_Agent->GetDestination(), s.enemy->transform->GetPosition()));
  // The agent may settle onto the mesh surface; it does not walk anywhere.
  const Vector3 now = s.enemy->transform->GetPosition();
  EXPECT_NEAR(now.x, start.x, 1e-3f);
  EXPECT_NEAR(now.z, start.z, 1e-3f);
}

TEST(EnemyDecision, CoinTossSendsHomeOnlyWithTwoBricksAndADrawAboveOneHalf) {
  struct Case {
    const char* name;
    int bricks;
    float draw;
    bool home;
  };
  const Case cases[] = {
      {"1 brick, any draw", 1, 0.99f, false},         {"2 bricks, draw above 0.5", 2, 0.51f, true},
      {"3 bricks, draw exactly 0.5", 3, 0.5f, false}, {"3 bricks, draw 1", 3, 1.0f, true},
      {"0 bricks, draw 1", 0, 1.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DecisionScene s(c.bricks);
    ASSERT_EQ(static_cast<int>(s.inventory->_bricks.size()), c.bricks);
    int draws = 0;
    // Replaces the random source with a fixed value and counts how often it is asked.
    s.enemy->randomValue = [&] {
      ++draws;
      return c.draw;
    };
    s.StartNearGoal();
    std::vector<Vector3> goals = s.Choices(1, 2.0f);
    ASSERT_EQ(goals.size(), 1u);
    // One choice takes exactly one draw, even when the opponent has too few bricks to go home.
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(goals[0] == kRedPlot, c.home);
  }
}

TEST(EnemyDecision, OneBrickNeverHeadsHomeOverManyChoices) {
  DecisionScene s(1);
  // This draw would send an opponent with two bricks home, so the brick count alone keeps it away.
  s.enemy->randomValue = [] { return 0.99f; };
  s.StartNearGoal();
  std::vector<Vector3> goals = s.Choices(6, 30.0f);
  // Three goals are enough out of the six asked for, since repeated goals go unseen and walking
  // takes time.
  ASSERT_GE(goals.size(), 3u) << "it keeps choosing as it reaches its goals";
  for (const Vector3& g : goals) EXPECT_FALSE(g == kRedPlot);
  EXPECT_FLOAT_EQ(s.enemy->_animator->GetFloat("Speed"), 1.0f);
}

TEST(EnemyDecision, DestinationIsSetEveryFrameWhileRunning) {
  DecisionScene s(0);
  s.StartNearGoal();
  // Lets the opponent get going first, so the test covers a running agent and not its first order.
  s.arena.e.Simulate(0.5f);
  const Vector3 goal{3, 0, 2};
  s.enemy->target = goal;
  s.enemy->m_Agent->SetDestination({-5, 0, -5});  // someone else's order is replaced next frame
  s.arena.e.Step();
  EXPECT_TRUE(Vector3::ApproxEqual(s.enemy->m_Agent->GetDestination(), goal, 1e-3f));
}

TEST(ObstaclePlacement, ObstacleGoesToAFieldBrickOrTheOriginOnAnEmptyField) {
  for (bool empty : {false, true}) {
    SCOPED_TRACE(empty ? "empty field" : "field with bricks");
    Arena arena;
    if (empty) arena.fieldSize = {0, 0};
    GameObject* rock = nullptr;
    arena.Load({}, [&](Engine& en) {
      rock = en.CreateObject("Rock");
      rock->tag = "Obstacle";
      // Starts far from the field and from the origin, so ending at either place shows that the
      // obstacle was moved.
      rock->transform->SetPosition({50, 0, 50});
      rock->AddComponent<ObstaclePosition>();
    });
    arena.e.Step();
    const Vector3 at = rock->transform->GetPosition();
    if (empty) {
      EXPECT_EQ(at, Vector3::Zero());
    } else {
      bool onBrick = false;
      // Any brick will do, as the choice among them is not fixed by the test.
      for (const ItemBrick& cell : arena.field->itemBricks)
        if (cell.brick && Vector3::ApproxEqual(cell.brick->transform->GetPosition(), at)) onBrick = true;
      EXPECT_TRUE(onBrick);
    }
  }
}
