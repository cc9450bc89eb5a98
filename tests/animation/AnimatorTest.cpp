#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/animation/AnimationSystem.h"
#include "platform/animation/Animator.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Reflection.h"

namespace {

/// Offers the character clip events and writes each call, with the animator's clock, into a journal.
/// Like the game's event part, it answers "GettingUp" with the "GetUp" trigger.
class ClipListener : public Component {
  BY_COMPONENT("ClipListener")

 public:
  struct Call {
    std::string name;
    double time;
  };
  std::vector<Call> calls;
  Animator* animator = nullptr;

  void GettingUp() {
    Note("GettingUp");
    if (animator) animator->SetTrigger("GetUp");
  }
  void EnableMove() { Note("EnableMove"); }
  void Tick() { Note("Tick"); }
  static void Describe(TypeBuilder<ClipListener>& t) {
    t.Method("GettingUp", &ClipListener::GettingUp)
        .Method("EnableMove", &ClipListener::EnableMove)
        .Method("Tick", &ClipListener::Tick);
  }

 private:
  void Note(const char* n) { calls.push_back({n, gameObject->GetEngine().time.time}); }
};

std::shared_ptr<AnimatorController> Parse(const std::string& text) {
  auto c = std::make_shared<AnimatorController>();
  LoadContext ctx;
  ctx.file = "inline";
  FieldsOf<AnimatorController>().LoadObject(c.get(), Json::parse(text), ctx);
  return c;
}

class AnimatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ComponentRegistry::Global().Register<ClipListener>();
    engine.assets.root = BRICKYARD_ASSETS_DIR;
  }

  /// An object with an animator playing `controller` and a listener for its events.
  void Make(std::shared_ptr<AnimatorController> controller) {
    engine.LoadSceneBuiltBy("Test", [&](Engine& e) {
      GameObject* o = e.CreateObject("figure");
      animator = o->AddComponent<Animator>();
      animator->controller = std::move(controller);
      listener = o->AddComponent<ClipListener>();
      listener->animator = animator;
    });
  }
  void StepUntilState(const std::string& state, int maxFrames = 600) {
    for (int i = 0; i < maxFrames && animator->CurrentStateName() != state; ++i) engine.Step();
  }

  Engine engine;
  Animator* animator = nullptr;
  ClipListener* listener = nullptr;
};

TEST_F(AnimatorTest, CharacterControllerAssetIsValid) {
  auto c = engine.assets.Load<AnimatorController>("animation/Character.controller.json");
  EXPECT_TRUE(c->Validate().empty());
  for (const char* p : {"Speed", "Fail", "GetUp", "Wait", "Run", "Win", "Lose"})
    EXPECT_NE(c->FindParameter(p), nullptr) << p;
  auto l = engine.assets.Load<AnimatorController>("animation/Landmark.controller.json");
  EXPECT_TRUE(l->Validate().empty());
}

TEST_F(AnimatorTest, SpeedBlendsIdleAndRun) {
  Make(engine.assets.Load<AnimatorController>("animation/Character.controller.json"));
  engine.Step();
  EXPECT_EQ(animator->CurrentStateName(), "Idle");
  animator->SetFloat("Speed", 0.6f);
  engine.Step();
  EXPECT_EQ(animator->CurrentStateName(), "Run");
  EXPECT_FLOAT_EQ(animator->GetFloat("Speed"), 0.6f);
  animator->SetFloat("Speed", 0.0f);
  engine.Step();
  EXPECT_EQ(animator->CurrentStateName(), "Idle");
}

// Knocked down -> fall clip -> GettingUp near its end -> get-up clip -> EnableMove near its end ->
// back to locomotion, all from the frame loop.
TEST_F(AnimatorTest, FallAndGetUpCycleCallsBothEventsOnce) {
  Make(engine.assets.Load<AnimatorController>("animation/Character.controller.json"));
  engine.Step();
  animator->SetTrigger("Fail");
  const double fellAt = engine.time.time;
  engine.Step();
  EXPECT_EQ(animator->CurrentStateName(), "Fail");
  EXPECT_FALSE(animator->IsTriggerSet("Fail"));
  StepUntilState("GetUp");
  ASSERT_EQ(listener->calls.size(), 1u);
  EXPECT_EQ(listener->calls[0].name, "GettingUp");
  EXPECT_NEAR(listener->calls[0].time - fellAt, 0.9 + 1.0 / 60, 1.5 / 60);
  StepUntilState("Idle");
  ASSERT_EQ(listener->calls.size(), 2u);
  EXPECT_EQ(listener->calls[1].name, "EnableMove");
  EXPECT_NEAR(listener->calls[1].time - listener->calls[0].time, 0.9 + 1.0 / 60, 1.5 / 60);
  engine.Simulate(3.0f);
  EXPECT_EQ(listener->calls.size(), 2u);
}

TEST_F(AnimatorTest, TriggerWaitsUntilAStateCanTakeIt) {
  Make(engine.assets.Load<AnimatorController>("animation/Character.controller.json"));
  engine.Step();
  animator->SetTrigger("Fail");
  engine.Step();
  animator->SetTrigger("Wait");  // not taken while down: kept for after the get-up
  StepUntilState("Wait");
  EXPECT_EQ(animator->CurrentStateName(), "Wait");
  animator->SetTrigger("Run");
  engine.Step();
  EXPECT_EQ(animator->CurrentStateName(), "Idle");
}

TEST_F(AnimatorTest, DisabledAnimatorHoldsStillAndResumes) {
  Make(engine.assets.Load<AnimatorController>("animation/Landmark.controller.json"));
  animator->SetEnabled(false);
  engine.Simulate(2.0f);
  EXPECT_EQ(animator->CurrentStateName(), "Rise");
  EXPECT_FLOAT_EQ(animator->StateTime(), 0.0f);
  animator->SetEnabled(true);
  engine.Simulate(1.5f);
  EXPECT_EQ(animator->CurrentStateName(), "Show");
  EXPECT_GT(animator->NormalizedTime(), 0.0f);
}

struct LoopCase {
  const char* name;
  float step;  // [s] per Advance
  int steps;
  size_t calls;  // Tick at 0.25 s of a 1 s looping clip
};

TEST_F(AnimatorTest, LoopingClipFiresEventOncePerCycle) {
  const LoopCase cases[] = {
      {"small steps", 1.0f / 60, 180, 3},  // 3 s
      {"one step per cycle", 1.0f, 3, 3},
      {"a step over several cycles", 2.5f, 1, 3},  // 0.25, 1.25, 2.25
      {"stops right before the event", 0.24f, 1, 0},
  };
  for (const auto& c : cases) {
    Make(Parse(R"({"name": "loop", "states": [{"name": "A", "length": 1, "loop": true,
                  "events": [{"time": 0.25, "function": "Tick"}]}]})"));
    for (int i = 0; i < c.steps; ++i) animator->Advance(c.step);
    EXPECT_EQ(listener->calls.size(), c.calls) << c.name;
  }
}

TEST_F(AnimatorTest, ClipEndCarriesLeftoverTimeIntoTheNextState) {
  Make(Parse(R"({"name": "chain", "states": [{"name": "A", "length": 0.5, "loop": false},
                {"name": "B", "length": 1, "loop": false}],
                "transitions": [{"from": ["A"], "to": "B", "onEnd": true}]})"));
  animator->Advance(0.7f);
  EXPECT_EQ(animator->CurrentStateName(), "B");
  EXPECT_NEAR(animator->StateTime(), 0.2f, 1e-5f);
  animator->Advance(5.0f);
  EXPECT_EQ(animator->CurrentStateName(), "B");  // holds its last frame
  EXPECT_NEAR(animator->NormalizedTime(), 5.2f, 1e-4f);
}

TEST_F(AnimatorTest, AnyStateNeverReentersItself) {
  Make(Parse(R"({"name": "any", "parameters": [{"name": "Hit", "kind": "Trigger"}],
                "states": [{"name": "A"}, {"name": "B"}],
                "transitions": [{"from": ["Any"], "to": "B", "trigger": "Hit"}]})"));
  animator->SetTrigger("Hit");
  animator->Advance(0.1f);
  EXPECT_EQ(animator->CurrentStateName(), "B");
  animator->SetTrigger("Hit");
  animator->Advance(0.1f);
  EXPECT_EQ(animator->CurrentStateName(), "B");
  EXPECT_NEAR(animator->StateTime(), 0.2f, 1e-5f);  // not restarted
  EXPECT_TRUE(animator->IsTriggerSet("Hit"));
}

TEST_F(AnimatorTest, FaultyControllerIsReportedAndNeverHangs) {
  LogCapture capture;
  Make(Parse(R"({"name": "bad", "states": [{"name": "A", "length": 0, "loop": true,
                  "events": [{"time": 0, "function": "Tick"}]}],
                "transitions": [{"from": ["A"], "to": "Nowhere", "trigger": "Missing"}]})"));
  EXPECT_TRUE(capture.Contains("needs a positive clip length"));
  EXPECT_TRUE(capture.Contains("unknown state \"Nowhere\""));
  animator->Advance(1000.0f);  // bounded work per call
  animator->SetFloat("Speed", std::nanf(""));
  EXPECT_EQ(animator->GetFloat("Speed"), 0.0f);
  EXPECT_EQ(animator->CurrentStateName(), "A");
}

TEST_F(AnimatorTest, AnimatorWithoutControllerIsInert) {
  Make(nullptr);
  engine.Simulate(0.5f);
  EXPECT_EQ(animator->CurrentStateName(), "");
  EXPECT_FALSE(animator->Play("Idle"));
  EXPECT_EQ(animator->NormalizedTime(), 0.0f);
}

}  // namespace
