/*
 * Checks the timing and the end of coroutines and tweens as an engine simulates frames. The
 * coroutines report through pointers to locals of the test, which therefore have to outlive them.
 * Waits and tweens are measured against scaled or unscaled time, with the expected values allowing
 * for whole frames. Other tests destroy the object that a sequence or tween depends on, or kill a
 * tween by its id, and check that it stops without completing and that locals are released.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/core/Coroutine.h"
#include "platform/core/Engine.h"

namespace {

class Host : public Component {
  BY_COMPONENT("Host")
};

// Waits in game time but notes the unscaled clock, so that its result can be set beside the one
// from WaitReal.
Coroutine WaitGame(float s, double* doneAt, Engine* e) {
  co_await WaitForSeconds(s);
  *doneAt = e->time.unscaledTime;
}

Coroutine WaitReal(float s, double* doneAt, Engine* e) {
  co_await WaitForSecondsRealtime(s);
  *doneAt = e->time.unscaledTime;
}

Coroutine Inner(int* stage) {
  *stage = 1;
  co_await WaitForSeconds(0.1f);
  *stage = 2;
}

Coroutine Outer(int* stage, bool* outerDone) {
  co_await Inner(stage);
  *outerDone = true;
}

// Its destructor reports that the coroutine's locals were destroyed.
struct Guard {
  bool* released;
  ~Guard() { *released = true; }
};

// The loop has no way out, so the guard is released only when the suspended coroutine itself is
// destroyed.
Coroutine Forever(bool* released) {
  Guard g{released};
  while (true) co_await NextFrame();
}

}  // namespace

TEST(Sequences, GameTimeWaitsStretchUnderTimeScaleUnscaledDoNot) {
  Engine e;
  Host* h = e.CreateObject("h")->AddComponent<Host>();
  e.time.timeScale = 0.5f;
  double gameDone = -1, realDone = -1;
  h->StartCoroutine(WaitGame(1.0f, &gameDone, &e));
  h->StartCoroutine(WaitReal(1.0f, &realDone, &e));
  e.Simulate(3.0f);
  // A wait can end only on a frame, hence the margin of one and a half frames. At half speed, one
  // second of game time takes 1 / 0.5 = 2 unscaled seconds.
  EXPECT_NEAR(realDone, 1.0, 1.5 / 60);
  EXPECT_NEAR(gameDone, 2.0, 1.5 / 60);
}

TEST(Sequences, AwaitingAnotherSequenceRunsItToItsEnd) {
  Engine e;
  Host* h = e.CreateObject("h")->AddComponent<Host>();
  int stage = 0;
  bool outerDone = false;
  h->StartCoroutine(Outer(&stage, &outerDone));
  EXPECT_EQ(stage, 1) << "runs at once up to the first wait";
  e.Simulate(0.05f);
  EXPECT_FALSE(outerDone);
  // The inner wait of 0.1 s ends in this run, at 0.05 + 0.1 = 0.15 s in total, and the outer
  // sequence goes on from there.
  e.Simulate(0.1f);
  EXPECT_EQ(stage, 2);
  EXPECT_TRUE(outerDone);
}

TEST(Sequences, EndWithTheirObjectAndReleaseTheirLocals) {
  Engine e;
  GameObject* o = e.CreateObject("h");
  Host* h = o->AddComponent<Host>();
  bool released = false;
  h->StartCoroutine(Forever(&released));
  e.Simulate(0.1f);
  EXPECT_FALSE(released);
  e.Destroy(o);
  // The destroy above is deferred, so the sequence ends with this frame.
  e.Step();
  EXPECT_TRUE(released);
  EXPECT_EQ(e.coroutines.Count(), 0);
}

TEST(Tweens, DelayDurationAndCompletion) {
  Engine e;
  GameObject* o = e.CreateObject("o");
  bool done = false;
  e.tweens.Move(o->transform, {10, 0, 0}, 1.0f, {.delay = 0.5f, .onComplete = [&] { done = true; }});
  e.Simulate(0.5f);
  EXPECT_NEAR(o->transform->GetPosition().x, 0.0f, 1e-4f) << "nothing moves during the delay";
  e.Simulate(0.5f);
  float mid = o->transform->GetPosition().x;
  // Half the duration has passed, and out-quad gives 1 - (1 - 0.5)^2 = 0.75, so x is about 7.5.
  EXPECT_GT(mid, 5.0f) << "out-quad easing is past half way at half time";
  EXPECT_LT(mid, 10.0f);
  EXPECT_FALSE(done);
  // Brings the total to 1.55 s, just past the delay and duration of 0.5 + 1.0 s.
  e.Simulate(0.55f);
  EXPECT_FLOAT_EQ(o->transform->GetPosition().x, 10.0f);
  EXPECT_TRUE(done);
}

namespace {
/// Makes a half-second move and a quarter-second call in its first Update; records the frames.
class TweenMaker : public Component {
  BY_COMPONENT("TweenMaker")

 public:
  int64_t madeIn = -1, landedIn = -1, calledIn = -1, chainedIn = -1;
  std::vector<float> after;  // position after the tweens of the making frame and the next two
  void Update() override {
    Engine& e = GetEngine();
    // Once madeIn is set, later frames do nothing, so one move and one call are made in all.
    if (madeIn >= 0) return;
    madeIn = e.time.frameCount;
    TweenOptions linear;
    linear.ease = Ease::Linear;
    linear.onComplete = [this, &e] {
      landedIn = e.time.frameCount;
      // Made inside the tweens' own pass: it waits a frame too.
      e.tweens.DelayedCall(1.0f / 60.0f, [this, &e] { chainedIn = e.time.frameCount; });
    };
    e.tweens.Move(transform, {1, 0, 0}, 0.5f, linear);
    e.tweens.DelayedCall(0.25f, [this, &e] { calledIn = e.time.frameCount; });
  }
  void LateUpdate() override {
    if (after.size() < 3) after.push_back(transform->GetPosition().x);
  }
};
}  // namespace

TEST(Tweens, MadeInAFrameTheyStartInTheNextAndLandTheirDurationAfterIt) {
  Engine e;
  auto* maker = e.CreateObject("o")->AddComponent<TweenMaker>();
  e.Simulate(1.0f);
  ASSERT_GE(maker->madeIn, 0);
  EXPECT_EQ(maker->landedIn - maker->madeIn, 30) << "0.5 s at 60 frames a second";
  EXPECT_EQ(maker->calledIn - maker->madeIn, 15);
  EXPECT_EQ(maker->chainedIn - maker->landedIn, 1);
  ASSERT_EQ(maker->after.size(), 3u);
  EXPECT_FLOAT_EQ(maker->after[0], 0.0f) << "the making frame's time passed before it was made";
  // The linear move covers 1 unit in 0.5 s, which is 30 frames, so each frame adds 1/30.
  EXPECT_NEAR(maker->after[1], 1.0f / 30.0f, 1e-6f);
  EXPECT_NEAR(maker->after[2], 2.0f / 30.0f, 1e-6f);
  EXPECT_FLOAT_EQ(maker->transform->GetPosition().x, 1.0f);
}

TEST(Tweens, KillByIdStopsWithoutCompletionAndOthersRunOn) {
  Engine e;
  GameObject* a = e.CreateObject("a");
  GameObject* b = e.CreateObject("b");
  int completions = 0;
  e.tweens.Move(a->transform, {1, 0, 0}, 1.0f, {.id = "Scores", .onComplete = [&] { ++completions; }});
  e.tweens.Move(b->transform, {1, 0, 0}, 1.0f, {.id = "Other", .onComplete = [&] { ++completions; }});
  e.Simulate(0.2f);
  EXPECT_EQ(e.tweens.Kill("Scores"), 1);
  // Read after the kill; the long run that follows would carry the object on to 1 if the tween
  // were still alive.
  float frozen = a->transform->GetPosition().x;
  e.Simulate(1.0f);
  EXPECT_FLOAT_EQ(a->transform->GetPosition().x, frozen);
  EXPECT_FLOAT_EQ(b->transform->GetPosition().x, 1.0f);
  EXPECT_EQ(completions, 1);
}

TEST(Tweens, TargetDestroyedEndsSilentlyAndUnscaledIgnoresTimeScale) {
  Engine e;
  GameObject* a = e.CreateObject("a");
  GameObject* b = e.CreateObject("b");
  bool aDone = false;
  e.tweens.Scale(a->transform, {0, 0, 0}, 0.25f, {.onComplete = [&] { aDone = true; }});
  e.tweens.Move(b->transform, {0, 4, 0}, 1.0f, {.unscaled = true});
  e.DestroyImmediate(a);
  e.time.timeScale = 0.0f;
  e.Simulate(1.1f);
  EXPECT_FALSE(aDone);
  EXPECT_FLOAT_EQ(b->transform->GetPosition().y, 4.0f);
}

TEST(Tweens, DelayedCallsRespectOwnerAndUnscaledTime) {
  Engine e;
  GameObject* owner = e.CreateObject("o");
  int calls = 0;
  e.tweens.DelayedCall(
      0.25f, [&] { ++calls; }, true);
  e.tweens.DelayedCall(
      0.25f, [&] { calls += 100; }, false, owner);
  e.DestroyImmediate(owner);
  e.time.timeScale = 0.0f;
  e.Simulate(0.3f);
  EXPECT_EQ(calls, 1);
}

namespace {
Coroutine WaitForFlag(std::shared_ptr<bool> flag, bool* done) {
  // A value capture with a destructor, named before the wait (a temporary would not compile).
  auto raised = [flag] { return *flag; };
  co_await WaitUntil(raised);
  *done = true;
}
}  // namespace

TEST(Sequences, WaitUntilWithValueCapturesIsTestedOncePerFrame) {
  Engine e;
  Host* h = e.CreateObject("h")->AddComponent<Host>();
  auto flag = std::make_shared<bool>(false);
  bool done = false;
  h->StartCoroutine(WaitForFlag(flag, &done));
  e.Step();
  EXPECT_FALSE(done);
  *flag = true;
  e.Step();
  EXPECT_TRUE(done);
  e.DestroyImmediate(h->gameObject);
  // The test's own pointer is the one left. A copy still held by the parameter, the lambda or the
  // wait would make the count higher.
  EXPECT_EQ(flag.use_count(), 1) << "every copy the sequence made is released once";
}
