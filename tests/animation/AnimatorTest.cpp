#include <gtest/gtest.h>

#include <cmath>
#include <functional>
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
  std::shared_ptr<AnimatorController> next;  // what SwapController plays

  void GettingUp() {
    Note("GettingUp");
    if (animator) animator->SetTrigger("GetUp");
  }
  void EnableMove() { Note("EnableMove"); }
  std::function<void()> onTick;
  void Tick() {
    Note("Tick");
    if (onTick) onTick();
  }
  /// Replaces the animator's controller and sets "Go", which binds the new one at once.
  void SwapController() {
    Note("SwapController");
    animator->controller = std::move(next);
    animator->SetTrigger("Go");
  }
  static void Describe(TypeBuilder<ClipListener>& t) {
    t.Method("GettingUp", &ClipListener::GettingUp)
        .Method("EnableMove", &ClipListener::EnableMove)
        .Method("Tick", &ClipListener::Tick)
        .Method("SwapController", &ClipListener::SwapController);
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const Call& c : calls) names.push_back(c.name);
    return names;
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

// One table with every kind of rule: the first transition in file order that fires wins, a
// trigger is consumed only by the transition taken, one to an unknown state is passed over, "Any"
// never re-enters the current state while naming the state itself does, clip-end transitions
// with conditions, and a condition on a float nobody declared.
TEST_F(AnimatorTest, TransitionTableDecidesInFileOrder) {
  LogCapture capture;  // the undeclared names are reported
  Make(Parse(R"({"name": "rules",
      "parameters": [{"name": "Speed", "kind": "Float"}, {"name": "Go", "kind": "Trigger"},
                     {"name": "Hit", "kind": "Trigger"}, {"name": "Reset", "kind": "Trigger"}],
      "states": [{"name": "A"}, {"name": "B"}, {"name": "C", "length": 0.5, "loop": false}, {"name": "D"}],
      "transitions": [
        {"from": ["Any"], "to": "Nowhere", "trigger": "Go"},
        {"from": ["A"], "to": "B", "trigger": "Go",
         "conditions": [{"parameter": "Speed", "mode": "Greater", "threshold": 0.5}]},
        {"from": ["A"], "to": "C", "trigger": "Go"},
        {"from": ["Any"], "to": "A", "trigger": "Hit"},
        {"from": ["B", "Any"], "to": "B", "trigger": "Reset"},
        {"from": ["C"], "to": "D", "onEnd": true,
         "conditions": [{"parameter": "Speed", "mode": "Less", "threshold": 0.2}]},
        {"from": ["C"], "to": "A", "onEnd": true},
        {"from": ["D"], "to": "A", "conditions": [{"parameter": "Extra", "mode": "Greater", "threshold": 0}]}
      ]})"));
  struct Step {
    const char* trigger;  // set before the step ("": none)
    const char* name;     // a float set before the step ("": none)
    float value;
    float dt;
    const char* state;  // after the step
    float stateTime;
    bool hitStillSet;
  };
  const Step steps[] = {
      {"Go", "", 0, 0.1f, "C", 0.1f, false},         // the unknown target and the failed condition pass
      {"", "", 0, 0.45f, "D", 0.05f, false},         // clip end, Speed < 0.2
      {"", "Extra", 1, 0.1f, "A", 0.1f, false},      // the undeclared float now holds
      {"Hit", "", 0, 0.1f, "A", 0.2f, true},         // "Any" to A from A: not taken, kept
      {"Go", "Speed", 0.6f, 0.1f, "B", 0.1f, true},  // the condition holds now: B comes first
      {"", "", 0, 0.1f, "A", 0.1f, false},           // the kept Hit, from B
      {"Reset", "", 0, 0.1f, "B", 0.1f, false},      // through "Any"
      {"", "", 0, 0.3f, "B", 0.4f, false},
      {"Reset", "", 0, 0.1f, "B", 0.1f, false},  // B names itself: entered again
      {"Hit", "Speed", 0.3f, 0.1f, "A", 0.1f, false},
      {"Go", "", 0, 0.1f, "C", 0.1f, false},
      {"", "", 0, 0.5f, "A", 0.1f, false},  // clip end, Speed not < 0.2: the next one
  };
  int i = 0;
  for (const Step& s : steps) {
    if (*s.trigger) animator->SetTrigger(s.trigger);
    if (*s.name) animator->SetFloat(s.name, s.value);
    animator->Advance(s.dt);
    EXPECT_EQ(animator->CurrentStateName(), s.state) << "step " << i;
    EXPECT_NEAR(animator->StateTime(), s.stateTime, 1e-5f) << "step " << i;
    EXPECT_EQ(animator->IsTriggerSet("Hit"), s.hitStillSet) << "step " << i;
    EXPECT_FALSE(animator->IsTriggerSet("Go") || animator->IsTriggerSet("Reset")) << "step " << i;
    ++i;
  }
}

TEST_F(AnimatorTest, EventsFireInTimeOrderWhateverTheirFileOrder) {
  Make(Parse(R"({"name": "events", "states": [{"name": "A", "length": 1, "loop": true, "events": [
                  {"time": 0.5, "function": "EnableMove"}, {"time": 0.2, "function": "Tick"},
                  {"time": 0.5, "function": "GettingUp"}, {"time": 0, "function": "Tick"}]}]})"));
  animator->Advance(1.0f);
  animator->Advance(0.3f);  // the next cycle: 0 and 0.2 again
  EXPECT_EQ(listener->Names(),
            (std::vector<std::string>{"Tick", "Tick", "EnableMove", "GettingUp", "Tick", "Tick"}));
}

// A new controller starts afresh (its entry state, its defaults, no triggers); one edited in place
// and marked changed keeps where the animator is and plays its new rules.
TEST_F(AnimatorTest, ControllerReplacedOrEditedWhilePlaying) {
  Make(Parse(R"({"name": "first", "parameters": [{"name": "Go", "kind": "Trigger"},
                {"name": "Speed", "kind": "Float"}], "states": [{"name": "P"}, {"name": "Q"}],
                "transitions": [{"from": ["P"], "to": "Q", "trigger": "Go"}]})"));
  animator->SetFloat("Speed", 0.7f);
  animator->Advance(0.1f);
  animator->SetTrigger("Go");
  auto second = Parse(R"({"name": "second", "parameters": [{"name": "Go", "kind": "Trigger"},
                {"name": "Speed", "kind": "Float", "defaultValue": 0.25}],
                "states": [{"name": "R"}, {"name": "S"}],
                "transitions": [{"from": ["R"], "to": "S", "trigger": "Go"}]})");
  animator->controller = second;
  animator->Advance(0.1f);
  EXPECT_EQ(animator->CurrentStateName(), "R");
  EXPECT_FALSE(animator->IsTriggerSet("Go"));
  EXPECT_FLOAT_EQ(animator->GetFloat("Speed"), 0.25f);
  animator->SetTrigger("Go");
  animator->SetFloat("Speed", 0.5f);
  animator->Advance(0.1f);
  EXPECT_EQ(animator->CurrentStateName(), "S");

  second->states.push_back({.name = "T"});
  second->transitions.push_back({.from = {"S"}, .to = "T", .trigger = "Back"});
  second->Changed();
  animator->SetTrigger("Back");
  animator->Advance(0.1f);
  EXPECT_EQ(animator->CurrentStateName(), "T");
  EXPECT_FLOAT_EQ(animator->GetFloat("Speed"), 0.5f);
  // Renamed in place: the sizes are the same, Changed() tells.
  second->transitions[1].to = "R";
  second->transitions[1].from = {"T"};
  second->Changed();
  animator->SetTrigger("Back");
  animator->Advance(0.1f);
  EXPECT_EQ(animator->CurrentStateName(), "R");
}

// A clip event that binds another controller mid-step: the rest of the old clip's events and
// its end are dropped, and the old controller (owned by nobody else) is not read after it is gone.
TEST_F(AnimatorTest, ControllerReplacedByAClipEvent) {
  Make(Parse(R"({"name": "old", "states": [{"name": "P", "length": 1, "loop": true, "events": [
                  {"time": 0.5, "function": "SwapController"}, {"time": 0.6, "function": "Tick"}]}]})"));
  listener->next = Parse(R"({"name": "new", "parameters": [{"name": "Go", "kind": "Trigger"}],
                "states": [{"name": "R", "loop": false}, {"name": "S"}],
                "transitions": [{"from": ["R"], "to": "S", "trigger": "Go"}]})");
  animator->Advance(1.0f);
  EXPECT_EQ(listener->Names(), std::vector<std::string>{"SwapController"});
  EXPECT_EQ(animator->CurrentStateName(), "R");
  EXPECT_TRUE(animator->IsTriggerSet("Go"));
  animator->Advance(0.1f);
  EXPECT_EQ(animator->CurrentStateName(), "S");
}

// A clip event that disables, destroys and enables other animators mid-frame: the frame still
// advances exactly the animators that were playing when it started and still play.
TEST_F(AnimatorTest, ClipEventsChangeWhichAnimatorsPlayFromTheNextFrame) {
  auto loop = Parse(R"({"name": "loop", "states": [{"name": "A", "length": 1}]})");
  Animator* others[5];
  engine.LoadSceneBuiltBy("Test", [&](Engine& e) {
    GameObject* o = e.CreateObject("ticking");
    animator = o->AddComponent<Animator>();
    animator->controller = Parse(R"({"name": "ticking", "states": [{"name": "A", "length": 1,
                                     "events": [{"time": 0.5, "function": "Tick"}]}]})");
    listener = o->AddComponent<ClipListener>();
    for (Animator*& a : others) {
      a = e.CreateObject("other")->AddComponent<Animator>();
      a->controller = loop;
    }
    others[4]->SetEnabled(false);
  });
  listener->onTick = [&] {
    others[1]->SetEnabled(false);
    engine.DestroyImmediate(others[2]->gameObject);
    others[4]->SetEnabled(true);
  };
  AnimationSystem& system = AnimationSystem::Of(engine);
  system.Frame(engine, 0.6f);
  ASSERT_EQ(listener->calls.size(), 1u);
  const float afterOne[] = {0.6f, 0.0f, 0.6f, 0.0f};  // others 0, 1, 3, 4
  const float afterTwo[] = {0.7f, 0.0f, 0.7f, 0.1f};
  const int kept[] = {0, 1, 3, 4};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(others[kept[i]]->StateTime(), afterOne[i], 1e-5f) << kept[i];
  system.Frame(engine, 0.1f);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(others[kept[i]]->StateTime(), afterTwo[i], 1e-5f) << kept[i];
  EXPECT_EQ(system.Count(), 4);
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
