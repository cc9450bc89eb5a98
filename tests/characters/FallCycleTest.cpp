/*
 * Checks the knock-down cycle and the waiting, winning and losing states of both kinds of
 * character. Fail sets isFail, which stops movement, and isDrop, which guards against another
 * fall. EnableMove clears isFail at once and isDrop a second later. The tests run these steps by
 * hand with the animator off, or let the clip events drive them, and read the flags and the
 * animator's trigger history.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "CharactersArena.h"
#include "game/state/CharacterState.h"

using namespace characters_test;

namespace {

// Counts over the animator's whole history, so the numbers add up within a scene and never go back
// down.
int Count(const Animator& a, const std::string& trigger) {
  const auto& h = a.TriggerHistory();
  return static_cast<int>(std::count(h.begin(), h.end(), trigger));
}

/// The player's and an opponent's controllers through the state they share, so one table covers both.
struct Character {
  const char* kind;
  CharacterState* state;
  Animator* animator;
};

struct Both {
  Arena arena;
  PlayerController* player = nullptr;
  EnemyController* enemy = nullptr;
  Both() {
    // No frame runs here; a test that hands out bricks must step once first.
    arena.Load({{kRed, {10, 0, 10}}, {kBlue, {-10, 0, 10}}}, [&](Engine&) {
      player = arena.AddPlayer({-4, 0, -6});
      enemy = arena.AddEnemy("Enemy", kRed, 1, {4, 0, -6});
    });
  }
  // The entries point into this scene, so they are valid only while it lives and its characters
  // exist.
  std::vector<Character> Characters() {
    return {{"player", player, player->_animator.Get()}, {"opponent", enemy, enemy->_animator.Get()}};
  }
};

}  // namespace

TEST(FallGuard, SecondFailIsIgnoredAndTheGuardHoldsForOneSecondAfterGettingUp) {
  struct Case {
    const char* name;
    float after;  // seconds after EnableMove started; negative: a second Fail while still down
    bool falls;
  };
  const Case cases[] = {
      {"twice in a row", -1.0f, false}, {"0.5 s after", 0.5f, false}, {"1.1 s after", 1.1f, true}};
  for (const Case& c : cases) {
    // Every case gets a new scene, because flags and trigger counts from an earlier fall would
    // spoil the next.
    Both s;
    for (Character& ch : s.Characters()) {
      SCOPED_TRACE(std::string(ch.kind) + ", " + c.name);
      ch.animator->SetEnabled(false);  // the clip events would run the cycle on their own
      ch.state->Fail();
      ASSERT_TRUE(ch.state->isFail);
      ASSERT_TRUE(ch.state->isDrop);
      if (c.after >= 0) {
        // The coroutine runs up to its first wait inside this call, which is why isFail is already
        // false before any frame. The guard then lasts until the wait is over.
        ch.state->StartCoroutine(ch.state->EnableMove());
        EXPECT_FALSE(ch.state->isFail) << "movement comes back at once";
        s.arena.e.Simulate(c.after);
      }
      ch.state->Fail();
      // When still down, isFail remains true from the first Fail. At 0.5 s the guard swallows the
      // second Fail and it stays false; at 1.1 s the character falls again.
      EXPECT_EQ(ch.state->isFail, c.after < 0 || c.falls);
      EXPECT_EQ(Count(*ch.animator, "Fail"), c.falls ? 2 : 1);
    }
  }
}

// Knock-down -> fall clip -> GettingUp (trigger "GetUp") -> get-up clip -> EnableMove, all through
// the animator's clip events, headless.
TEST(FallGuard, KnockDownCycleRunsThroughTheClipEvents) {
  Both s;
  for (Character& ch : s.Characters()) {
    SCOPED_TRACE(ch.kind);
    // Both characters share one clock and the second starts after the first has finished, so times
    // are measured from each one's own fall.
    const double t0 = s.arena.e.time.time;
    ch.state->Fail();
    double gotUpAt = -1, movedAt = -1, guardOffAt = -1;
    // A value of -1 means not seen yet. The cycle takes about 2.8 s, and 300 steps leave room for
    // it at 60 steps a second.
    for (int i = 0; i < 300 && guardOffAt < 0; ++i) {
      s.arena.e.Step();
      const double t = s.arena.e.time.time - t0;
      if (gotUpAt < 0 && Count(*ch.animator, "GetUp") == 1) gotUpAt = t;
      if (movedAt < 0 && !ch.state->isFail) movedAt = t;
      if (guardOffAt < 0 && !ch.state->isDrop) guardOffAt = t;
    }
    // Fall clip 1 s with GettingUp at 0.9 s; get-up clip with EnableMove at 0.9 s; guard 1 s more.
    EXPECT_NEAR(gotUpAt, 0.92, 0.04);
    // Two stretches of 0.9 s plus a few frames of delay between the event, the trigger and the
    // next clip.
    EXPECT_NEAR(movedAt, 1.83, 0.05);
    EXPECT_NEAR(guardOffAt - movedAt, 1.0, 0.03);
    EXPECT_EQ(Count(*ch.animator, "Fail"), 1);
    EXPECT_EQ(Count(*ch.animator, "GetUp"), 1);
  }
}

TEST(FallGuard, EnableMoveSequenceBelongsToTheModelObject) {
  Both s;
  PlayerController* p = s.player;
  p->Fail();
  for (int i = 0; i < 200 && p->isFail; ++i) s.arena.e.Step();
  ASSERT_FALSE(p->isFail);
  // The clip-event part started the sequence on the model: removing the model ends it.
  s.arena.e.DestroyImmediate(p->_animator->gameObject);
  // Twice the guard's length, so isDrop would have cleared by now if the sequence were still
  // running.
  s.arena.e.Simulate(2.0f);
  EXPECT_TRUE(p->isDrop);
}

TEST(OpponentStates, ContinueWithoutWaitSetsNoTrigger) {
  Both s;
  // Without a preceding Wait this must do nothing, or a stray "Run" trigger would reach the
  // animator.
  s.enemy->Continue();
  EXPECT_EQ(Count(*s.enemy->_animator, "Run"), 0);
  EXPECT_FALSE(s.enemy->isWait);
  s.enemy->Wait();
  s.enemy->Continue();
  EXPECT_EQ(Count(*s.enemy->_animator, "Run"), 1);
  EXPECT_FALSE(s.enemy->isWait);
}

TEST(OpponentStates, WaitWhileKnockedDownKeepsTheAgentStoppedUntilBothClear) {
  Both s;
  EnemyController* e = s.enemy;
  s.arena.ui->isStart = true;
  s.arena.e.Simulate(0.5f);
  ASSERT_FALSE(e->m_Agent->IsStopped());
  e->Fail();
  // Two separate reasons to stand still now overlap, and the end of one must not release the
  // other.
  e->Wait();
  s.arena.e.Step();
  EXPECT_TRUE(e->m_Agent->IsStopped());
  for (int i = 0; i < 300 && e->isFail; ++i) {
    s.arena.e.Step();
    EXPECT_TRUE(e->m_Agent->IsStopped());
  }
  ASSERT_FALSE(e->isFail);
  // Getting up has cleared isFail, so the wait alone holds the agent from here on.
  s.arena.e.Simulate(1.0f);
  EXPECT_TRUE(e->m_Agent->IsStopped()) << "still waiting";
  EXPECT_EQ(e->_animator->CurrentStateName(), "Wait");
  e->Continue();
  s.arena.e.Step();
  EXPECT_FALSE(e->m_Agent->IsStopped());
  // The agent is released within one step, while the animator gets a little longer to change to
  // its new state.
  s.arena.e.Simulate(0.1f);
  EXPECT_EQ(e->_animator->CurrentStateName(), "Run");
}

TEST(OpponentStates, LosingOpponentFacesTheCameraAndIsGoneThreeSecondsLater) {
  Both s;
  EnemyController* e = s.enemy;
  s.arena.ui->isStart = true;
  s.arena.e.Step();
  s.arena.GiveBricks(*e->GetComponent<PlayerInventory>(), 2);
  ASSERT_EQ(e->GetComponent<PlayerInventory>()->_bricks.size(), 2u);
  s.arena.e.Simulate(0.3f);
  // The Ref turns false once the object is destroyed, so it can be tested after that point; the
  // raw pointer e cannot.
  Ref<GameObject> obj(e->gameObject);
  const Vector3 here = e->transform->GetPosition();
  e->Lose();
  EXPECT_TRUE(e->isLose);
  EXPECT_EQ(Count(*e->_animator, "Lose"), 1);
  EXPECT_TRUE(e->GetComponent<PlayerInventory>()->_bricks.empty());
  // The direction keeps its height part: the camera is at y = 12, so the opponent also tilts
  // upwards and does not just turn.
  const Vector3 toCamera = (s.arena.camera->transform->GetPosition() - here).Normalized();
  EXPECT_TRUE(Vector3::ApproxEqual(e->transform->Forward(), toCamera, 1e-3f));
  // Together with the 0.2 s below this brackets the removal: still there at 2.9 s, gone by 3.1 s.
  s.arena.e.Simulate(2.9f);
  ASSERT_TRUE(obj);
  EXPECT_TRUE(Vector3::ApproxEqual(e->transform->GetPosition(), here, 1e-3f)) << "a lost opponent stays put";
  s.arena.e.Simulate(0.2f);
  EXPECT_FALSE(obj);
  s.arena.e.Simulate(1.0f);  // nothing of it runs any more
}

TEST(PlayerStates, WinStartsTheWinEffectAndLoseGivesUpTheBricks) {
  Both s;
  PlayerController* p = s.player;
  s.arena.e.Step();
  p->Win();
  EXPECT_TRUE(p->isWin);
  EXPECT_EQ(Count(*p->_animator, "Win"), 1);
  EXPECT_EQ(s.arena.CountNamed("FxWin"), 1);
  GameObject* fx = s.arena.FindNamed("FxWin");
  ASSERT_NE(fx, nullptr);
  EXPECT_TRUE(
      Vector3::ApproxEqual(fx->transform->GetPosition(), p->transform->GetPosition() + Vector3{0, 3, 0}));

  // Losing is tested in a new scene, because the first player has already won.
  Both t;
  PlayerInventory* inv = t.player->GetComponent<PlayerInventory>();
  t.arena.e.Step();
  t.arena.GiveBricks(*inv, 3);
  ASSERT_EQ(inv->_bricks.size(), 3u);
  t.player->Lose();
  EXPECT_TRUE(t.player->isLose);
  EXPECT_TRUE(inv->_bricks.empty());
  EXPECT_EQ(Count(*t.player->_animator, "Lose"), 1);
  // Longer than the three seconds after which a losing opponent is removed.
  t.arena.e.Simulate(3.5f);
  EXPECT_FALSE(t.player->gameObject->IsDestroyed()) << "the player's object stays";
}
