/*
 * Checks the order in which an engine runs component hooks, and what creation, destruction and
 * activation do to that order. Recorder writes the hooks it hears into the fixture's log through
 * the file-level journal pointer; the tests step the engine and then compare positions in that
 * log. Some tests clear the log after their setup, so that the positions belong to the steps that
 * follow. The object list, the fixed-step accumulator and the kept answers of FindObjectsOfType
 * are checked too, the last two with an engine of their own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Reflection.h"

namespace {

// Set only while a LifecycleTest runs. In the plain TEST cases it is null and a Recorder writes
// nothing.
std::vector<std::string>* journal = nullptr;

/// Writes every hook it receives into the journal as "<object>.<Hook>".
class Recorder : public Component {
  BY_COMPONENT("Recorder")

 public:
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void FixedUpdate() override { Note("FixedUpdate"); }
  void Update() override { Note("Update"); }
  void LateUpdate() override { Note("LateUpdate"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }
  static void Describe(TypeBuilder<Recorder>&) {}

 private:
  void Note(const char* hook) {
    if (journal) journal->push_back(gameObject->name + "." + hook);
  }
};

/// Creates another object from inside Update, once.
class Spawner : public Component {
  BY_COMPONENT("Spawner")

 public:
  void Update() override {
    if (spawned) return;
    spawned = true;
    GameObject* o = GetEngine().CreateObject("late");
    o->AddComponent<Recorder>();
  }
  static void Describe(TypeBuilder<Spawner>&) {}
  bool spawned = false;
};

class LifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override { journal = &log; }
  // TearDown runs before the fixture's members are destroyed, so a hook that fires while the
  // engine goes down finds no journal to write to.
  void TearDown() override { journal = nullptr; }
  std::vector<std::string> log;
  Engine engine;

  // Gives the first match, so a hook that repeats is judged by its earliest entry. A result of -1
  // means never written and compares below every real position.
  int IndexOf(const std::string& entry) const {
    for (size_t i = 0; i < log.size(); ++i)
      if (log[i] == entry) return static_cast<int>(i);
    return -1;
  }
};

}  // namespace

TEST_F(LifecycleTest, EveryCreationHookOfASceneRunsBeforeAnyStart) {
  engine.LoadSceneBuiltBy("Test", [](Engine& e) {
    for (const char* n : {"a", "b", "c"}) e.CreateObject(n)->AddComponent<Recorder>();
  });
  // A physics step as long as the 1/60 s frame gives the single Step below a FixedUpdate to place
  // in the order.
  engine.time.fixedDeltaTime = 1.0f / 60.0f;
  engine.Step();
  std::vector<std::string> expectedStart = {"a.Awake",    "a.OnEnable", "b.Awake", "b.OnEnable", "c.Awake",
                                            "c.OnEnable", "a.Start",    "b.Start", "c.Start"};
  ASSERT_GE(log.size(), expectedStart.size());
  // Three objects write Awake and OnEnable, then three Starts: 3 * 2 + 3 = 9 entries.
  EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 9), expectedStart);
  // Within the frame: physics step, then Update, then LateUpdate.
  EXPECT_LT(IndexOf("a.FixedUpdate"), IndexOf("a.Update"));
  EXPECT_LT(IndexOf("c.Update"), IndexOf("a.LateUpdate"));
}

TEST_F(LifecycleTest, ObjectCreatedMidFrameStartsOnceBeforeItsFirstUpdate) {
  engine.LoadSceneBuiltBy("Test", [](Engine& e) { e.CreateObject("spawner")->AddComponent<Spawner>(); });
  engine.Step();
  // Created during Update: woken at once, not updated in the frame that made it.
  EXPECT_EQ(IndexOf("late.Update"), -1);
  EXPECT_GE(IndexOf("late.Awake"), 0);
  // The late object starts in the first of these frames; the second would show a Start that ran
  // again.
  engine.Step();
  engine.Step();
  int starts = 0;
  for (auto& l : log) starts += l == "late.Start" ? 1 : 0;
  EXPECT_EQ(starts, 1);
  EXPECT_LT(IndexOf("late.Start"), IndexOf("late.Update"));
}

TEST_F(LifecycleTest, DeferredDestroyWaitsForEndOfFrameImmediateDoesNot) {
  GameObject* a = engine.CreateObject("a");
  a->AddComponent<Recorder>();
  GameObject* b = engine.CreateObject("b");
  b->AddComponent<Recorder>();
  Ref<GameObject> ra(a), rb(b);
  engine.Step();
  log.clear();

  engine.Destroy(a);
  EXPECT_TRUE(ra) << "deferred destroy keeps the object until the end of the frame";
  engine.DestroyImmediate(b);
  EXPECT_FALSE(rb) << "immediate destroy ends it now";
  // The log was cleared before both calls, so this also proves that the deferred destroy of a has
  // written nothing yet, not even its OnDisable.
  EXPECT_EQ(log, (std::vector<std::string>{"b.OnDisable", "b.OnDestroy"}));
  engine.Step();
  EXPECT_FALSE(ra);
  EXPECT_GE(IndexOf("a.LateUpdate"), 0) << "still ran its frame";
  EXPECT_LT(IndexOf("a.LateUpdate"), IndexOf("a.OnDestroy"));
}

TEST_F(LifecycleTest, ObjectsKeepCreationOrderAsOnesAnywhereInTheListGo) {
  for (const char* name : {"a", "b", "c", "d", "e", "f"}) engine.CreateObject(name);
  // An empty place in the list would show as "-", so the expected strings also prove that the list
  // is closed up once the frame has ended.
  auto names = [this] {
    std::string s;
    for (GameObject* o : engine.Objects()) s += o ? o->name : "-";
    return s;
  };
  engine.Destroy(engine.FindByName("d"));
  engine.Step();
  EXPECT_EQ(names(), "abcef");
  // Two in one frame, one before the first gone; then the list's last and an immediate one.
  engine.Destroy(engine.FindByName("e"));
  engine.Destroy(engine.FindByName("b"));
  engine.Step();
  EXPECT_EQ(names(), "acf");
  engine.Destroy(engine.FindByName("f"));
  engine.DestroyImmediate(engine.FindByName("a"));
  engine.Step();
  EXPECT_EQ(names(), "c");
  GameObject* g = engine.CreateObject("g");
  Recorder* part = g->AddComponent<Recorder>();
  engine.Step();
  engine.Destroy(part);
  engine.Step();
  EXPECT_EQ(names(), "cg");
  EXPECT_EQ(g->GetComponent<Recorder>(), nullptr) << "a part destroyed on its own leaves its object";
  EXPECT_EQ(g->Components().size(), 1u) << "only the transform is left";
}

TEST_F(LifecycleTest, DestroyWithDelayAndChildrenGoTogether) {
  GameObject* parent = engine.CreateObject("parent");
  GameObject* child = engine.CreateObject("child", parent->transform);
  child->AddComponent<Recorder>();
  Ref<GameObject> rc(child);
  // The delay ends between the two runs: 0.45 s falls short of it and 0.45 + 0.1 = 0.55 s is past
  // it. Only the parent is named; the child goes because it hangs under it.
  engine.Destroy(parent, 0.5f);
  engine.Simulate(0.45f);
  EXPECT_TRUE(rc);
  engine.Simulate(0.1f);
  EXPECT_FALSE(rc);
  EXPECT_GE(IndexOf("child.OnDestroy"), 0);
}

TEST_F(LifecycleTest, DeactivationDisablesAndReactivationEnablesParts) {
  GameObject* a = engine.CreateObject("a");
  a->AddComponent<Recorder>();
  engine.Step();
  log.clear();
  a->SetActive(false);
  engine.Step();
  a->SetActive(true);
  engine.Step();
  EXPECT_EQ(log.front(), "a.OnDisable");
  // The log reads OnDisable, OnEnable, FixedUpdate, Update, which puts the first Update two places
  // after OnEnable. An Update written while the object was inactive would come before OnEnable and
  // break the sum.
  EXPECT_EQ(IndexOf("a.Update"), static_cast<int>(IndexOf("a.OnEnable")) + 2)
      << "no Update while inactive; OnEnable before the next physics step and Update";
}

namespace {
/// Activates a named object from inside its Update, once.
class Activator : public Component {
  BY_COMPONENT("Activator")

 public:
  GameObject* target = nullptr;
  void Update() override {
    if (target) target->SetActive(true);
    // Cleared after use so that later frames do not switch the object on again.
    target = nullptr;
  }
};
}  // namespace

TEST_F(LifecycleTest, PartsThatStartLateJoinEveryFramePassInCreationOrder) {
  engine.time.fixedDeltaTime = 1.0f / 60.0f;
  engine.CreateObject("a")->AddComponent<Recorder>();
  GameObject* b = engine.CreateObject("b");
  // Switched off before the part is added, so this Recorder has never been active; c below is held
  // back by its own enabled flag instead. The two cover both ways of starting late.
  b->SetActive(false);
  b->AddComponent<Recorder>();
  Recorder* c = engine.CreateObject("c")->AddComponent<Recorder>();
  c->SetEnabled(false);
  // It stands before e in creation order, so e's place in the Update pass is still to come when it
  // is woken. The checks below show that e is left out of that pass all the same.
  Activator* activator = engine.CreateObject("activator")->AddComponent<Activator>();
  engine.CreateObject("d")->AddComponent<Recorder>();
  GameObject* e = engine.CreateObject("e");
  e->SetActive(false);
  e->AddComponent<Recorder>();
  // These frames let a and d start long before b and c. Parts that were simply appended on
  // starting would then run as a, d, b, c.
  for (int i = 0; i < 3; ++i) engine.Step();
  EXPECT_EQ(IndexOf("b.Update"), -1);
  EXPECT_EQ(IndexOf("c.Update"), -1);

  // Between frames: b and c start at the next frame and take their places among the others.
  b->SetActive(true);
  c->SetEnabled(true);
  activator->target = e;  // and e is switched on by a part during the Update pass
  log.clear();
  engine.Step();
  // Collects the object names from the entries for one hook, in the order they were written. The
  // test for the dot keeps "a.FixedUpdate" out of the "Update" pass: it ends in the same six
  // letters, but the character before them is "d".
  auto passOf = [&](const std::string& hook) {
    std::vector<std::string> out;
    for (const std::string& entry : log)
      if (entry.size() > hook.size() && entry.compare(entry.size() - hook.size(), hook.size(), hook) == 0 &&
          entry[entry.size() - hook.size() - 1] == '.')
        out.push_back(entry.substr(0, entry.size() - hook.size() - 1));
    return out;
  };
  const std::vector<std::string> abcd = {"a", "b", "c", "d"};
  EXPECT_EQ(passOf("FixedUpdate"), abcd);
  EXPECT_EQ(passOf("Update"), abcd);
  EXPECT_EQ(passOf("LateUpdate"), abcd) << "e woke during Update: it starts in the next frame";
  EXPECT_GE(IndexOf("e.OnEnable"), 0);
  log.clear();
  engine.Step();
  const std::vector<std::string> abcde = {"a", "b", "c", "d", "e"};
  EXPECT_EQ(passOf("Start"), std::vector<std::string>{"e"});
  EXPECT_EQ(passOf("FixedUpdate"), abcde);
  EXPECT_EQ(passOf("Update"), abcde);
  EXPECT_EQ(passOf("LateUpdate"), abcde);
}

namespace {
class StepCounter : public Component {
  BY_COMPONENT("StepCounter")

 public:
  // Must point at a counter before the first physics step, because FixedUpdate writes through it.
  int* n = nullptr;
  void FixedUpdate() override { ++*n; }
};
}  // namespace

TEST(FrameLoop, FixedStepsFollowTheAccumulator) {
  Engine engine;
  engine.time.fixedDeltaTime = 0.02f;
  int steps = 0;
  engine.CreateObject("c")->AddComponent<StepCounter>()->n = &steps;
  engine.Simulate(1.0f);  // 60 frames of 1/60 s -> 50 steps of 0.02 s
  EXPECT_EQ(steps, 50);
}

// FindObjectsOfType keeps its answer per type between changes; every change that can alter the
// answer must drop it, whatever unrelated changes came in between.
TEST(FindObjectsOfType, KeptAnswersFollowPartsObjectsAndActivity) {
  Engine e;
  // Asking before and after each change matters: the earlier call leaves a kept answer behind, and
  // the later one shows whether the change dropped it.
  auto count = [&](bool inactiveToo) { return e.FindObjectsOfType<Recorder>(inactiveToo).size(); };
  GameObject* parent = e.CreateObject("parent");
  GameObject* a = e.CreateObject("a", parent->transform);
  a->AddComponent<Recorder>();
  EXPECT_EQ(count(false), 1u);
  EXPECT_EQ(count(true), 1u);
  int steps = 0;
  e.CreateObject("other")->AddComponent<StepCounter>()->n = &steps;
  EXPECT_EQ(count(false), 1u);
  parent->SetActive(false);
  EXPECT_EQ(count(false), 0u);
  EXPECT_EQ(count(true), 1u);
  GameObject* b = e.CreateObject("b");
  b->AddComponent<Recorder>();
  EXPECT_EQ(count(false), 1u);
  // The move alone makes b inactive, without any SetActive on b itself, so a change of parent has
  // to drop the kept answer as well.
  b->transform->SetParent(parent->transform);  // under the inactive parent
  EXPECT_EQ(count(false), 0u);
  EXPECT_EQ(count(true), 2u);
  parent->SetActive(true);
  EXPECT_EQ(count(false), 2u);
  e.Destroy(a->GetComponent<Recorder>());
  EXPECT_EQ(count(false), 2u) << "a deferred destroy waits for the end of the frame";
  e.Simulate(0.02f);
  EXPECT_EQ(count(false), 1u);
  e.CreateObject("c", b->transform)->AddComponent<Recorder>();
  EXPECT_EQ(count(false), 2u);
  // Its child c goes with it, and a lost its Recorder at the end of an earlier frame, so none is
  // left, active or not.
  e.DestroyImmediate(b);
  EXPECT_EQ(count(false), 0u);
  EXPECT_EQ(count(true), 0u);
}
