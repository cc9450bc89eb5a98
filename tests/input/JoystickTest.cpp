/*
 * Checks how pointer drags, keys and values set by code become the two joystick axes. Most tests
 * share a fixture that owns an engine and sets the stick's radius and dead zone; they feed events
 * to the input system, step the engine and read the axes. The last test builds engines of its own
 * to exercise teardown.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/Engine.h"
#include "platform/input/InputSystem.h"
#include "platform/input/Joystick.h"

namespace {

constexpr PointerDevice kTouch = PointerDevice::Touchscreen;

class JoystickTest : public ::testing::Test {
 protected:
  // With a radius of 100 an offset reads directly as an axis value: 50 units give 0.5.
  JoystickTest() : stick(Joystick::Of(engine)), input(InputSystem::Of(engine)) {
    stick.Stick().radius = 100.0f;
    stick.Stick().deadZone = 0.1f;
  }
  // Must stay above the two references: members are initialised in declaration order, and both are
  // obtained from this engine.
  Engine engine;
  Joystick& stick;
  InputSystem& input;
};

struct DragCase {
  const char* name;
  Vector2 to;  // pointer position after a press at (500, 500)
  float h, v;
};

TEST_F(JoystickTest, DragFromThePressPointGivesTheAxes) {
  // Offsets are divided by the radius and cut to length 1: (300, 300) becomes (0.707, 0.707). The
  // offset (5, 5) has length 0.07, below the dead zone of 0.1, and gives zero. Beyond the dead
  // zone the value is not rescaled: half up is 0.5, not 0.44.
  const DragCase cases[] = {
      {"full right", {600, 500}, 1.0f, 0.0f},
      {"half up", {500, 550}, 0.0f, 0.5f},
      {"beyond the radius is held on the rim", {500, 200}, 0.0f, -1.0f},
      {"diagonal past the rim keeps its direction", {800, 800}, std::sqrt(0.5f), std::sqrt(0.5f)},
      {"inside the dead zone", {505, 505}, 0.0f, 0.0f},
  };
  for (const auto& c : cases) {
    input.PointerDown(kTouch, {500, 500});
    input.PointerMove(kTouch, c.to);
    engine.Step();
    EXPECT_NEAR(stick.Horizontal(), c.h, 1e-4f) << c.name;
    EXPECT_NEAR(stick.Vertical(), c.v, 1e-4f) << c.name;
    // The base stays at the press point even when the pointer goes past the rim.
    EXPECT_EQ(stick.Stick().Base(), (Vector2{500, 500})) << c.name;
    input.PointerUp(kTouch, c.to);
    engine.Step();
    EXPECT_EQ(stick.Horizontal(), 0.0f) << c.name;
    EXPECT_FALSE(stick.Stick().IsPressed()) << c.name;
  }
}

TEST_F(JoystickTest, KnobIsDrawnWithinTheRadius) {
  input.PointerDown(kTouch, {100, 100});
  input.PointerMove(kTouch, {400, 100});
  engine.Step();
  // The offset of 300 is cut to the radius of 100, so the knob sits at x = 200.
  EXPECT_EQ(stick.Stick().Knob(), (Vector2{200, 100}));
}

TEST_F(JoystickTest, SourcesTakePrecedenceProgrammaticThenStickThenKeys) {
  input.KeyDown(Key::A);
  input.KeyDown(Key::Up);
  engine.Step();
  EXPECT_EQ(stick.Horizontal(), -1.0f);
  EXPECT_EQ(stick.Vertical(), 1.0f);

  input.PointerDown(kTouch, {500, 500});
  input.PointerMove(kTouch, {550, 500});
  engine.Step();
  EXPECT_NEAR(stick.Horizontal(), 0.5f, 1e-5f);
  // Up is still held, yet the vertical axis is 0: a pressed stick replaces the keys on both axes
  // and is not mixed with them.
  EXPECT_EQ(stick.Vertical(), 0.0f);

  // Takes effect without a step, and so does clearing it, which brings back the stick that is
  // still pressed.
  stick.SetProgrammatic(0.3f, -0.6f);
  EXPECT_FLOAT_EQ(Joystick::Horizontal(engine), 0.3f);
  EXPECT_FLOAT_EQ(Joystick::Vertical(engine), -0.6f);
  stick.ClearProgrammatic();
  EXPECT_NEAR(stick.Horizontal(), 0.5f, 1e-5f);

  input.PointerUp(kTouch, {550, 500});
  input.KeyUp(Key::A);
  input.KeyDown(Key::D);
  input.KeyDown(Key::Left);  // opposite keys cancel
  engine.Step();
  EXPECT_EQ(stick.Horizontal(), 0.0f);
}

TEST_F(JoystickTest, ProgrammaticAxesAreClampedAndFinite) {
  // NaN fails every ordered comparison, so a plain clamp would let it through; it has to come out
  // as 0.
  stick.SetProgrammatic(3.0f, std::nanf(""));
  EXPECT_EQ(stick.Horizontal(), 1.0f);
  EXPECT_EQ(stick.Vertical(), 0.0f);
}

TEST_F(JoystickTest, DisabledStickIgnoresPointers) {
  stick.SetStickEnabled(false);
  input.PointerDown(kTouch, {500, 500});
  // The same drag gives a full 1.0 when the stick is enabled.
  input.PointerMove(kTouch, {600, 500});
  engine.Step();
  EXPECT_EQ(stick.Horizontal(), 0.0f);
  EXPECT_FALSE(stick.Stick().IsPressed());
}

// The engine tears its systems down in an order of its own; the joystick's listener must not
// reach a dead feed or be reached by one (run under the sanitiser preset to see a fault).
TEST(JoystickLifetime, EngineTeardownIsSafe) {
  // Round 0 asks for the joystick first and round 1 for the input system, so both set-up orders
  // are torn down.
  for (int round = 0; round < 2; ++round) {
    Engine engine;
    if (round == 1) InputSystem::Of(engine);
    Joystick::Of(engine);
    // The pointer is never released, so the engine is destroyed in the middle of a press.
    InputSystem::Of(engine).PointerDown(kTouch, {1, 1});
    engine.Step();
    EXPECT_TRUE(Joystick::Of(engine).Stick().IsPressed());
  }
}

}  // namespace
