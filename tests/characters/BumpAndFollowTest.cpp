/*
 * Checks what happens when two characters, or a character and an obstacle, run into each other,
 * and how a follower trails a moving target. BumpScene loads an Arena with a player, an opponent
 * and a tagged object, runs one frame and then deals out bricks. The tests deliver contacts by
 * calling Bump directly, or start play and let the player walk into one. Results are read from
 * isFail, the two brick stacks and the number of FxHit objects. The follower test builds its own
 * bare Engine and does not use the Arena.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "CharactersArena.h"
#include "game/characters/SmoothFollower.h"
#include "platform/input/Joystick.h"

using namespace characters_test;

namespace {

// The two stand two units apart along x, so a joystick push of (1, 0) walks the player straight at
// the opponent.
constexpr Vector3 kPlayerAt{-1, 0, -8};
constexpr Vector3 kEnemyAt{1, 0, -8};

struct BumpScene {
  Arena arena;
  PlayerController* player = nullptr;
  EnemyController* enemy = nullptr;
  PlayerInventory* a = nullptr;  // the player's character
  PlayerInventory* b = nullptr;  // the opponent
  GameObject* rock = nullptr;
  BumpScene(int bricksA, int bricksB) {
    arena.Load({}, [&](Engine& en) {
      player = arena.AddPlayer(kPlayerAt, kBlue);
      enemy = arena.AddEnemy("Enemy", kRed, 1, kEnemyAt);
      rock = en.CreateObject("Rock");
      rock->tag = "Obstacle";
    });
    a = player->GetComponent<PlayerInventory>();
    b = enemy->GetComponent<PlayerInventory>();
    // The inventory has to know its colour before GiveBricks can match bricks to it, so one frame
    // runs first.
    arena.e.Step();
    // GiveBricks stops quietly when no matching brick is left, which is why tests that depend on
    // the load assert the stack sizes.
    arena.GiveBricks(*a, bricksA);
    arena.GiveBricks(*b, bricksB);
  }
  /// Both sides of one contact, as the physics delivers it.
  void Collide() {
    // The second call sees whatever the first one changed. At 5 vs 3 the pair must still add up to
    // one fall and one effect.
    a->GetComponent<PlayerCollision>()->Bump(*b->gameObject);
    b->GetComponent<PlayerCollision>()->Bump(*a->gameObject);
  }
};

}  // namespace

TEST(Bump, FewerBricksFallsAndOneHitEffectAppearsAboveTheOtherCharacter) {
  struct Case {
    const char* name;
    int bricksA, bricksB;
    bool aFalls, bFalls;
    int effects;
    char above;  // the character the effect appears over: 'a', 'b' or '-'
  };
  const Case cases[] = {
      {"5 vs 3", 5, 3, false, true, 1, 'a'},
      {"2 vs 2", 2, 2, false, false, 0, '-'},
      {"0 vs 1", 0, 1, true, false, 1, 'b'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BumpScene s(c.bricksA, c.bricksB);
    ASSERT_EQ(static_cast<int>(s.a->_bricks.size()), c.bricksA);
    ASSERT_EQ(static_cast<int>(s.b->_bricks.size()), c.bricksB);
    // Taken before the contact, half a unit above the character that stays up. For '-' this picks
    // b, but the value goes unused because no effect is expected.
    const Vector3 over = (c.above == 'a' ? s.a : s.b)->transform->GetPosition() + Vector3{0, 0.5f, 0};
    s.Collide();
    EXPECT_EQ(s.player->isFail, c.aFalls);
    EXPECT_EQ(s.enemy->isFail, c.bFalls);
    // A fall costs the whole stack, not a part of it, and the other side keeps its load: 5 vs 3
    // ends as 5 and 0.
    EXPECT_EQ(static_cast<int>(s.a->_bricks.size()), c.aFalls ? 0 : c.bricksA);
    EXPECT_EQ(static_cast<int>(s.b->_bricks.size()), c.bFalls ? 0 : c.bricksB);
    EXPECT_EQ(s.arena.CountNamed("FxHit"), c.effects);
    if (c.effects == 1) {
      EXPECT_TRUE(Vector3::ApproxEqual(s.arena.FindNamed("FxHit")->transform->GetPosition(), over));
    }
  }
}

TEST(Bump, ObstacleKnocksTheCharacterDownWhateverItCarries) {
  for (int load : {0, 3}) {
    SCOPED_TRACE(load);
    BumpScene s(load, 0);
    // The rock has a tag but no PlayerCollision, so there is just the character's side to call.
    s.a->GetComponent<PlayerCollision>()->Bump(*s.rock);
    EXPECT_TRUE(s.player->isFail);
    EXPECT_TRUE(s.a->_bricks.empty());
    ASSERT_EQ(s.arena.CountNamed("FxHit"), 1);
    EXPECT_TRUE(Vector3::ApproxEqual(s.arena.FindNamed("FxHit")->transform->GetPosition(),
                                     s.a->transform->GetPosition() + Vector3{0, 0.5f, 0}));
  }
}

TEST(Bump, CharacterInItsGetUpWindowKeepsStandingButLosesItsBrick) {
  BumpScene s(2, 0);
  EnemyController* e = s.enemy;
  // With the animator off no clip event can move the cycle along, so the test alone decides when
  // the character gets up.
  e->_animator->SetEnabled(false);
  e->Fail();
  // The coroutine's first part runs inside this call and clears isFail. No frame passes before
  // Collide, so the one-second guard cannot run out.
  e->StartCoroutine(e->EnableMove());  // up again, guard still set
  // One brick against the player's two makes this the lighter side, which would fall if the guard
  // were off.
  s.arena.GiveBricks(*s.b, 1);
  ASSERT_EQ(s.b->_bricks.size(), 1u);
  s.Collide();
  EXPECT_FALSE(e->isFail);
  EXPECT_TRUE(s.b->_bricks.empty());
  EXPECT_EQ(s.arena.CountNamed("FxHit"), 1);
  // The single "Fail" comes from the direct call above; the bump must not add another.
  EXPECT_EQ(std::count(e->_animator->TriggerHistory().begin(), e->_animator->TriggerHistory().end(), "Fail"),
            1);
}

TEST(Follower, CatchesUpAtThreeUnitsASecondAtAnyFrameRateAndThenHoldsTheOffset) {
  // 0.05 units per 1/60 s frame: a jump of 3 units takes one second, in 60 frames at 60 fps and in
  // proportionally fewer, longer steps on a slower machine.
  struct Case {
    float frame;  // [s]
    int frames;
  } cases[] = {{1.0f / 60.0f, 60}, {1.0f / 30.0f, 30}, {1.0f / 20.0f, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frames);
    Engine e;
    GameObject* target = nullptr;
    SmoothFollower* follower = nullptr;
    e.LoadSceneBuiltBy("Test", [&](Engine& en) {
      target = en.CreateObject("Target");
      target->transform->SetPosition({1, 0, 2});
      GameObject* cam = en.CreateObject("Camera");
      cam->transform->SetPosition({1, 10, -6});
      cam->transform->SetEulerAngles({50, 0, 0});
      follower = cam->AddComponent<SmoothFollower>();
      follower->_target = Ref<Transform>(target->transform);
    });
    e.Frame(c.frame);
    // The first frame fixes the offset from the starting positions: {1, 10, -6} minus {1, 0, 2} is
    // {0, 10, -8}.
    EXPECT_TRUE(Vector3::ApproxEqual(follower->_offset, {0, 10, -8}));
    const Quaternion turn = follower->transform->GetRotation();
    target->transform->SetPosition({4, 0, 2});  // a jump of 3 units
    e.Frame(c.frame);
    // One frame covers 3 / frames units: x reaches 1.05 at 60 fps and 1.15 at 20 fps.
    EXPECT_NEAR(follower->transform->GetPosition().x, 1 + 3.0f / static_cast<float>(c.frames), 1e-4f);
    // Starts at 1 because the frame that was just checked belongs to the chase. The limit of 200
    // ends the loop if the goal is missed.
    int frames = 1;
    const Vector3 goal{4, 10, -6};
    while (!Vector3::ApproxEqual(follower->transform->GetPosition(), goal, 1e-4f) && frames < 200) {
      e.Frame(c.frame);
      ++frames;
    }
    EXPECT_EQ(frames, c.frames);
    // Extra frames after arrival would reveal an overshoot or a drift.
    for (int i = 0; i < 10; ++i) e.Frame(c.frame);
    EXPECT_TRUE(Vector3::ApproxEqual(follower->transform->GetPosition(), goal, 1e-4f));
    EXPECT_EQ(follower->transform->GetRotation(), turn);
  }
}

// The same rule through real contacts: the player's mover walks into a waiting opponent that
// carries less, or into an obstacle.
TEST(Bump, RealContactsKnockDownTheLighterCharacterOrTheOneHittingAnObstacle) {
  for (bool obstacle : {false, true}) {
    SCOPED_TRACE(obstacle ? "obstacle" : "opponent");
    BumpScene s(3, 1);
    s.enemy->Wait();  // stands still
    if (obstacle) {
      s.enemy->m_Agent->Warp(kEnemyAt + Vector3{0, 0, 8});  // out of the way
      // The box is one unit wide and centred at x = 2, so its near face is at x = 1.5, in the path
      // of a player coming from x = -1. It spans y from 0 to 2.
      s.rock->transform->SetPosition(kEnemyAt + Vector3{1, 1, 0});
      s.rock->AddComponent<BoxCollider>()->size = {1, 2, 1};
    }
    // The player's controller ignores the joystick until play has started.
    s.arena.ui->isStart = true;
    Joystick::Of(s.arena.e).SetProgrammatic(1, 0);
    // Stops at the first fall, so the checks see the state right after the contact. The 120 steps
    // bound the wait if nobody falls.
    for (int i = 0; i < 120 && !s.player->isFail && !s.enemy->isFail; ++i) s.arena.e.Step();
    EXPECT_EQ(s.player->isFail, obstacle);
    EXPECT_EQ(s.enemy->isFail, !obstacle);
    EXPECT_EQ(s.arena.CountNamed("FxHit"), 1);
    EXPECT_EQ(s.a->_bricks.size(), obstacle ? 0u : 3u);
  }
}
