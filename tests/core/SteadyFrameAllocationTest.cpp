// Frames of a running scene should not touch the heap once it has warmed up. Counted here with a
// replaced global operator new for this test executable (it only counts, the heap is malloc's).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/core/Coroutine.h"
#include "platform/core/Engine.h"

namespace {
std::atomic<uint64_t> gAllocations{0};

void* CountedAlloc(std::size_t size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return CountedAlloc(size); }
void* operator new[](std::size_t size) { return CountedAlloc(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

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
  const uint64_t before = gAllocations.load();
  for (int i = 0; i < 120; ++i) e.Step();
  const uint64_t allocations = gAllocations.load() - before;
  EXPECT_EQ(allocations, 0u);
  EXPECT_GT(b->blinks, blinksBefore + 120) << "the sequences ran";
}
