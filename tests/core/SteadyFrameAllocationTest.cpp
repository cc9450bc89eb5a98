// Frames of a running scene should not touch the heap once it has warmed up. Counted with the
// replaced global operator new of tests/support/AllocationCounter.cpp (linked into tests_core).
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/core/CoreComponents.h"
#include "platform/core/Coroutine.h"
#include "platform/core/Engine.h"
#include "platform/core/Template.h"
#include "platform/core/TrailRenderer.h"
#include "support/AllocationCounter.h"

namespace {

Coroutine Blink(int* blinks) {
  co_await NextFrame();
  ++*blinks;
}

Coroutine Pair(int* blinks) {
  co_await Blink(blinks);
  co_await WaitForSeconds(0.05f);
  ++*blinks;
}

/// Starts short sequences every frame, as the game's panels and building pieces do.
class Blinker : public Component {
  BY_COMPONENT("Blinker")

 public:
  int blinks = 0;
  int frame = 0;
  void Update() override {
    StartCoroutine(Blink(&blinks));
    if (++frame % 3 == 0) StartCoroutine(Pair(&blinks));
  }
};

/// Makes an object from a template every frame and destroys the one before, with a short tween
/// and a delayed call that name it, as the field and the build sites do with bricks.
class Spawner : public Component {
  BY_COMPONENT("Spawner")

 public:
  std::shared_ptr<Template> tpl;
  Ref<GameObject> last;
  std::vector<Ref<GameObject>> early;  // the first objects made (as many as its capacity)
  int count = 0, completed = 0, called = 0;
  void Update() override {
    Engine& e = GetEngine();
    if (GameObject* o = last.Get()) e.Destroy(o);
    GameObject* o = e.Instantiate(*tpl, {0, 0, static_cast<float>(count++ % 5)}, Quaternion::Identity());
    Ref<GameObject> shrinking(o);
    e.tweens.Scale(o->transform, Vector3::Zero(), 0.01f, {.onComplete = [this, shrinking] {
                     if (shrinking) ++completed;
                   }});
    Invoke([this, shrinking] { called += shrinking ? 1 : 0; }, 0.01f);
    last = shrinking;
    if (early.size() < early.capacity()) early.push_back(shrinking);
  }
};

bool PoolsAreOff() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#endif
#endif
  return false;
}

}  // namespace

TEST(SteadyFrames, ObjectsMadeFromATemplateAndDestroyedEveryFrameAllocateNothingOnceWarm) {
  if (PoolsAreOff()) GTEST_SKIP() << "recycled blocks go to the heap under AddressSanitizer";
  RegisterCoreComponents(ComponentRegistry::Global());
  Engine e;
  auto* spawner = e.CreateObject("spawner")->AddComponent<Spawner>();
  spawner->tpl = Template::FromJson(
      {{"name", "Piece"},
       {"id", "piece"},
       {"components",
        {{{"type", "MeshRenderer"}, {"mesh", "brick"}}, {{"type", "TrailRenderer"}, {"time", 0.3}}}}});
  spawner->early.reserve(20);
  for (int i = 0; i < 30; ++i) e.Step();
  const int completedBefore = spawner->completed;
  const int calledBefore = spawner->called;
  const uint64_t before = AllocationCount();
  for (int i = 0; i < 120; ++i) e.Step();
  EXPECT_EQ(AllocationCount() - before, 0u);
  EXPECT_GE(spawner->completed, completedBefore + 118) << "the tweens completed while their object lived";
  EXPECT_GE(spawner->called, calledBefore + 118) << "the delayed calls ran";
  // The new objects live in memory the early ones gave back: no reference to those names them.
  for (const Ref<GameObject>& r : spawner->early) EXPECT_FALSE(r);
}

TEST(SteadyFrames, SequencesStartingAndEndingEveryFrameAllocateNothingOnceWarm) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "sequence frames are not pooled under AddressSanitizer";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "sequence frames are not pooled under AddressSanitizer";
#endif
#endif
  Engine e;
  Blinker* b = e.CreateObject("blinker")->AddComponent<Blinker>();
  e.CreateObject("other")->AddComponent<Blinker>();
  for (int i = 0; i < 30; ++i) e.Step();
  const int blinksBefore = b->blinks;
  const uint64_t before = AllocationCount();
  for (int i = 0; i < 120; ++i) e.Step();
  const uint64_t allocations = AllocationCount() - before;
  EXPECT_EQ(allocations, 0u);
  EXPECT_GT(b->blinks, blinksBefore + 120) << "the sequences ran";
}
