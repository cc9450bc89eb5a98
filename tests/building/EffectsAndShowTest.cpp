/*
 * Checks that spawned effects stand in the right place and last five seconds of game time, and
 * that a landmark's show reveals its effect objects and then acts according to its kind. Two small
 * fixtures each own an Engine and build their scene in code through LoadSceneBuiltBy. The tests
 * then call a spawn method or ActivateAnimation, advance the engine with Simulate and read back
 * positions, active flags and Ref handles. Time limits are probed just before and just after the
 * limit, not on it.
 */
#include <gtest/gtest.h>

#include "game/building/AnimationObject.h"
#include "game/building/EffectsManager.h"
#include "platform/animation/Animator.h"
#include "platform/core/Engine.h"
#include "platform/core/Template.h"
#include "platform/core/Transform.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"

namespace {

// The name given here is the one the tests later pass to FindByName, so it has to match the name
// in the case table.
std::shared_ptr<Template> FxTemplate(const std::string& name) {
  return Template::FromJson(
      {{"name", name}, {"components", {{{"type", "MeshRenderer"}, {"mesh", "sphere"}}}}});
}

struct EffectsScene {
  Engine e;
  EffectsManager* fx = nullptr;
  EffectsScene() {
    e.LoadSceneBuiltBy("Test", [&](Engine& en) {
      fx = en.CreateObject("Effects")->AddComponent<EffectsManager>();
      fx->prefabFxHit = FxTemplate("FxHit");
      fx->prefabFxExplosion = FxTemplate("FxExplosion");
      fx->prefabFxWin = FxTemplate("FxWin");
    });
  }
};

}  // namespace

TEST(Effects, EachSpawnSitsAtItsHeightAndTurnAndIsGoneAfterFiveSeconds) {
  struct Case {
    const char* name;
    void (EffectsManager::*spawn)(Vector3);
    Vector3 at, expected;
    Vector3 forward;  // where the effect's forward axis points
  };
  // The height added is 0.5 for a hit, 1 for an explosion and 3 for a win: an explosion asked for
  // at y 2 must stand at y 3.
  const Case cases[] = {
      {"FxHit", &EffectsManager::SpawnHit, {1, 0, -2}, {1, 0.5f, -2}, {0, 0, 1}},
      {"FxExplosion",
       &EffectsManager::SpawnExplosion,
       {4, 2, 4},
       {4, 3, 4},
       {0, 1, 0}},  // turned -90 about x
      {"FxWin", &EffectsManager::SpawnWin, {2, 0, 5}, {2, 3, 5}, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new engine for each case keeps Instance on this case's manager and leaves no earlier
    // effect for FindByName to return.
    EffectsScene s;
    ASSERT_EQ(EffectsManager::Instance.Get(), s.fx);
    (s.fx->*c.spawn)(c.at);
    GameObject* obj = s.e.FindByName(c.name);
    ASSERT_NE(obj, nullptr);
    EXPECT_TRUE(Vector3::ApproxEqual(obj->transform->GetPosition(), c.expected));
    EXPECT_TRUE(Vector3::ApproxEqual(obj->transform->Forward(), c.forward, 1e-3f));
    EXPECT_EQ(obj->transform->GetParent(), nullptr);
    // A Ref tests false once its object is destroyed, while the raw pointer must not be touched
    // after that.
    Ref<GameObject> ref(obj);
    s.e.Simulate(4.9f);
    EXPECT_TRUE(ref) << "removed early";
    // 4.9 + 0.2 = 5.1 s, just past the limit.
    s.e.Simulate(0.2f);
    EXPECT_FALSE(ref) << "still there after 5 s";
  }
}

TEST(Effects, EffectsLiveOnGameTime) {
  EffectsScene s;
  s.e.time.timeScale = 0.5f;
  s.fx->SpawnWin({0, 0, 0});
  Ref<GameObject> ref(s.e.FindByName("FxWin"));
  s.e.Simulate(9.8f);  // 4.9 s of game time
  EXPECT_TRUE(ref);
  // Adds 0.2 s of game time, which makes 5.1 s in all.
  s.e.Simulate(0.4f);
  EXPECT_FALSE(ref);
}

namespace {

/// A landmark standing at the origin with two hidden effect objects and a disabled controller.
struct Landmark {
  Engine e;
  AnimationObject* show = nullptr;
  GameObject* flame = nullptr;
  GameObject* smoke = nullptr;
  Animator* controller = nullptr;
  explicit Landmark(void (*setUp)(AnimationObject&)) {
    e.LoadSceneBuiltBy("Test", [&](Engine& en) {
      GameObject* site = en.CreateObject("Site");
      show = site->AddComponent<AnimationObject>();
      flame = en.CreateObject("Flame", site->transform);
      smoke = en.CreateObject("Smoke", site->transform);
      flame->SetActive(false);
      smoke->SetActive(false);
      show->fx = {Ref<GameObject>(flame), Ref<GameObject>(smoke)};
      controller = site->AddComponent<Animator>();
      controller->SetEnabled(false);
      show->animator = Ref<Animator>(controller);
      // Runs last so that a case can override the wiring above, as the one that clears fx does.
      setUp(*show);
    });
  }
};

}  // namespace

TEST(LandmarkShow, RocketRisesTwentyUnitsInThreeSecondsWithItsEffectsShown) {
  Landmark l([](AnimationObject& a) { a.isRocket = true; });
  // Starting away from the origin shows that the rise is relative: y goes from 0 to 20 while x and
  // z keep their values.
  l.show->transform->SetPosition({3, 0, -4});
  // A built block: a kinematic trigger, as the landmark's slots are.
  GameObject* block = l.e.CreateObject("Block", l.show->transform);
  block->AddComponent<RigidBody>()->isKinematic = true;
  block->AddComponent<BoxCollider>()->isTrigger = true;
  block->transform->SetLocalPosition({0, 0.5f, 0});
  l.e.Simulate(0.1f);
  // The block must be found here first, or not finding it after the lift would prove nothing.
  ASSERT_TRUE(Physics::CheckSphere(l.e, {3, 0.5f, -4}, 0.1f, LayerMask::Everything, true));
  l.show->ActivateAnimation();
  EXPECT_TRUE(l.flame->ActiveSelf());
  EXPECT_TRUE(l.smoke->ActiveSelf());
  l.e.Simulate(1.5f);
  float mid = l.show->transform->GetPosition().y;
  EXPECT_GT(mid, 10.0f);  // eased out: more than half way at half time
  EXPECT_LT(mid, 20.0f);
  // 1.5 + 1.6 = 3.1 s since the start, so the three-second rise is over.
  l.e.Simulate(1.6f);
  EXPECT_TRUE(Vector3::ApproxEqual(l.show->transform->GetPosition(), {3, 20, -4}));
  EXPECT_FALSE(l.controller->IsEnabled());
  // The lifted landmark is scenery: its blocks left the physics (moving them there cost steps).
  EXPECT_TRUE(Vector3::ApproxEqual(block->transform->GetPosition(), {3, 20.5f, -4}));
  EXPECT_FALSE(Physics::CheckSphere(l.e, {3, 20.5f, -4}, 0.1f, LayerMask::Everything, true));
}

// The three kinds here all show their effects and stay at the origin; they differ in whether the
// controller ends up enabled.
TEST(LandmarkShow, KindsDecideWhatElseHappens) {
  struct Case {
    const char* name;
    void (*setUp)(AnimationObject&);
    bool controllerOn;
  };
  const Case cases[] = {
      {"lighthouse", [](AnimationObject& a) { a.isLighthouse = true; }, false},
      {"phone", [](AnimationObject& a) { a.isPhone = true; }, true},
      {"moai", [](AnimationObject& a) { a.isMoai = true; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Landmark l(c.setUp);
    l.show->ActivateAnimation();
    // Longer than the rocket's three seconds, so a rise started by mistake would be seen.
    l.e.Simulate(3.5f);
    EXPECT_TRUE(l.flame->ActiveSelf());
    EXPECT_TRUE(l.smoke->ActiveSelf());
    EXPECT_EQ(l.controller->IsEnabled(), c.controllerOn);
    EXPECT_TRUE(Vector3::ApproxEqual(l.show->transform->GetPosition(), {0, 0, 0}));
  }
}

TEST(LandmarkShow, WithoutEffectsOrKindNothingChanges) {
  Landmark l([](AnimationObject& a) { a.fx.clear(); });
  l.show->ActivateAnimation();
  l.e.Simulate(3.5f);
  EXPECT_FALSE(l.flame->ActiveSelf());
  EXPECT_FALSE(l.controller->IsEnabled());
  EXPECT_TRUE(Vector3::ApproxEqual(l.show->transform->GetPosition(), {0, 0, 0}));
}
