// Frames of a running scene should not touch the heap once it has warmed up. Counted with the
// replaced global operator new of tests/support/AllocationCounter.cpp (linked into tests_core).
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/core/Coroutine.h"
#include "platform/core/Engine.h"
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

}  // namespace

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
