#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "CharactersArena.h"
#include "platform/input/Joystick.h"

using namespace characters_test;

namespace {

constexpr float kStep = 0.02f;  // physics step [s]

struct MoveScene {
  Arena arena;
  PlayerController* player = nullptr;
  explicit MoveScene(Vector3 start = {-6, 0, -6}, bool ledge = false) {
    arena.Load({}, [&](Engine& en) {
      player = arena.AddPlayer(start);
      if (ledge) {
        GameObject* block = en.CreateObject("Ledge");
        block->layer = GameLayers::Ground;
        block->transform->SetPosition({10, 4, 0});
        block->AddComponent<BoxCollider>()->size = {6, 8, 6};  // top at y = 8, edge at x = 13
      }
    });
    Step();  // Start: the controller finds its mover
  }
  /// One frame that holds exactly one physics step.
  void Step() { arena.e.Frame(kStep); }
  void Axes(float h, float v) { Joystick::Of(arena.e).SetProgrammatic(h, v); }
  Vector3 Position() const { return player->transform->GetPosition(); }
  Animator& Anim() const { return *player->_animator; }
};

}  // namespace

TEST(PlayerMovement, JoystickMovesInWorldAxesAndSetsSpeedAndFacing) {
  struct Case {
    const char* name;
    float h, v;
    float speed;     // "Speed" parameter
    Vector3 facing;  // expected forward (unit)
  };
  const Case cases[] = {
      {"full right", 1, 0, 1, {1, 0, 0}},
      {"down and a little right", 0.3f, -0.6f, 0.6f, Vector3{0.3f, 0, -0.6f}.Normalized()},
      {"diagonal is not normalised", 1, 1, 1, Vector3{1, 0, 1}.Normalized()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MoveScene s;
    s.arena.ui->isStart = true;
    s.Step();  // settle onto the floor
    s.Axes(c.h, c.v);
    for (int i = 0; i < 10; ++i) {
      const Vector3 before = s.Position();
      s.Step();
      const Vector3 d = s.Position() - before;
      EXPECT_NEAR(d.x, c.h * 5.0f * kStep, 1e-4f);
      EXPECT_NEAR(d.z, c.v * 5.0f * kStep, 1e-4f);
      EXPECT_NEAR(d.y, 0.0f, 1e-4f) << "stays on the floor";
    }
    EXPECT_FLOAT_EQ(s.Anim().GetFloat("Speed"), c.speed);
    EXPECT_TRUE(Vector3::ApproxEqual(s.player->transform->Forward(), c.facing, 1e-4f));
  }
}

TEST(PlayerMovement, ReleasedJoystickStopsAndKeepsTheFacing) {
  MoveScene s;
  s.arena.ui->isStart = true;
  s.Axes(0.3f, -0.6f);
  for (int i = 0; i < 5; ++i) s.Step();
  const Vector3 facing = s.player->transform->Forward();
  s.Axes(0, 0);
  s.Step();
  const Vector3 stopped = s.Position();
  for (int i = 0; i < 20; ++i) s.Step();
  EXPECT_FLOAT_EQ(s.Anim().GetFloat("Speed"), 0.0f);
  EXPECT_TRUE(Vector3::ApproxEqual(s.Position(), stopped, 1e-4f));
  EXPECT_TRUE(Vector3::ApproxEqual(s.player->transform->Forward(), facing, 1e-5f));
}

TEST(PlayerMovement, NothingMovesOrFallsBeforePlayStarts) {
  MoveScene s({-6, 5, -6});  // standing in the air
  s.Axes(1, 0);
  for (int i = 0; i < 50; ++i) s.Step();
  EXPECT_EQ(s.Position(), (Vector3{-6, 5, -6}));
  EXPECT_EQ(s.player->_gravityVelocity, Vector3::Zero());
  EXPECT_FLOAT_EQ(s.Anim().GetFloat("Speed"), 0.0f);
}

TEST(PlayerMovement, KnockedDownWonOrLostCharacterDoesNotMove) {
  for (int which = 0; which < 3; ++which) {
    MoveScene s;
    s.arena.ui->isStart = true;
    s.Step();
    (which == 0 ? s.player->isFail : which == 1 ? s.player->isWin : s.player->isLose) = true;
    const Vector3 at = s.Position();
    s.Axes(1, 1);
    for (int i = 0; i < 10; ++i) s.Step();
    EXPECT_EQ(s.Position(), at) << which;
  }
}

// Off the ledge the fall speed grows by 9.81 x step each step, the displacement of a step being the
// velocity itself; in the first grounded step after landing it is reset to -2 (then gravity again).
TEST(PlayerMovement, WalkingOffALedgeFallsFasterEachStepAndResetsOnLanding) {
  MoveScene s({11, 8, 0}, true);
  s.arena.ui->isStart = true;
  s.Axes(1, 0);
  std::vector<float> velocity, height;
  for (int i = 0; i < 80; ++i) {
    s.Step();
    velocity.push_back(s.player->_gravityVelocity.y);
    height.push_back(s.Position().y);
  }
  const float g = 9.81f * kStep;
  // On the ledge: pressed down (-2 - g) each step, height 8.
  EXPECT_NEAR(velocity[5], -2.0f - g, 1e-4f);
  EXPECT_NEAR(height[5], 8.0f, 1e-3f);
  // The fall starts with the first step whose probe finds no ground (the capsule may first slide
  // round the edge while the probe still touches it).
  size_t firstAir = 1;
  while (firstAir < velocity.size() && !(velocity[firstAir] < -2.0f - g - 1e-3f)) ++firstAir;
  ASSERT_LT(firstAir, velocity.size()) << "never left the ledge";
  size_t landed = firstAir;
  while (landed < velocity.size() && height[landed] > 0.01f) ++landed;
  ASSERT_LT(landed + 1, velocity.size()) << "never landed";
  EXPECT_GE(landed - firstAir, 2u) << "a fall over several steps";
  for (size_t i = firstAir; i <= landed; ++i) EXPECT_NEAR(velocity[i] - velocity[i - 1], -g, 1e-4f) << i;
  // Each airborne step moves down by the velocity itself.
  for (size_t i = firstAir + 1; i < landed; ++i)
    EXPECT_NEAR(height[i] - height[i - 1], velocity[i], 1e-3f) << i;
  EXPECT_NEAR(height[landed], 0.0f, 1e-3f);
  // The step after landing finds the ground: -2, then this step's gravity.
  EXPECT_NEAR(velocity[landed + 1], -2.0f - g, 1e-4f);
  EXPECT_NEAR(height.back(), 0.0f, 1e-3f);
}
