#include "platform/core/Recycler.h"

#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
#define BRICKYARD_RECYCLER_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRICKYARD_RECYCLER_OFF 1
#endif
#endif

namespace {
constexpr std::size_t kGrain = 16;
constexpr std::size_t kClasses = RecyclerCounts::kClasses;  // blocks of 16 .. 512 bytes
constexpr std::size_t kLargest = kGrain * kClasses;
// Blocks kept per class: enough for a scene's worth of bricks coming and going; a torn-down
// scene gives back far more, and the rest of it goes to the heap.
constexpr uint32_t kCap = 1024;

struct Block {
  Block* next;
};

struct FreeLists {
  Block* head[kClasses] = {};
  uint32_t count[kClasses] = {};
  ~FreeLists();
};

// Set once this thread's lists are gone (thread or program exit): blocks released later by
// objects that outlive them go straight to the heap. Trivially destructible, so it stays
// readable after the lists' destructor ran.
thread_local bool listsGone = false;
thread_local FreeLists lists;
thread_local RecyclerTally* tally = nullptr;

FreeLists::~FreeLists() {
  listsGone = true;
  for (Block*& h : head)
    while (h) {
      Block* b = h;
      h = b->next;
      ::operator delete(b);
    }
}

constexpr std::size_t ClassOf(std::size_t size) {
  return (size - 1) / kGrain;
}
}  // namespace

void* Recycler::Allocate(std::size_t size) {
  if (size == 0) size = 1;
#ifndef BRICKYARD_RECYCLER_OFF
  if (size <= kLargest && !listsGone) {
    const std::size_t c = ClassOf(size);
    if (tally) tally->Note(c);
    if (Block* b = lists.head[c]) {
      lists.head[c] = b->next;
      --lists.count[c];
      return b;
    }
    return ::operator new((c + 1) * kGrain);
  }
#endif
  return ::operator new(size);
}

void Recycler::Reserve(std::size_t size, std::size_t count) {
#ifndef BRICKYARD_RECYCLER_OFF
  if (size == 0) size = 1;
  if (size > kLargest || listsGone) return;
  const std::size_t c = ClassOf(size);
  while (lists.count[c] < kCap && lists.count[c] < count) {
    Block* b = static_cast<Block*>(::operator new((c + 1) * kGrain));
    b->next = lists.head[c];
    lists.head[c] = b;
    ++lists.count[c];
  }
#else
  (void)size;
  (void)count;
#endif
}

void Recycler::Release(void* block, std::size_t size) noexcept {
  if (!block) return;
#ifndef BRICKYARD_RECYCLER_OFF
  if (size == 0) size = 1;
  if (size <= kLargest && !listsGone) {
    const std::size_t c = ClassOf(size);
    if (lists.count[c] < kCap) {
      Block* b = static_cast<Block*>(block);
      b->next = lists.head[c];
      lists.head[c] = b;
      ++lists.count[c];
      return;
    }
  }
#endif
  (void)size;
  ::operator delete(block);
}

RecyclerTally::RecyclerTally() : outer(tally) {
  tally = this;
}

RecyclerTally::~RecyclerTally() {
  tally = outer;
  if (outer)
    for (std::size_t c = 0; c < RecyclerCounts::kClasses; ++c)
      outer->counts.perClass[c] += counts.perClass[c];
}

std::size_t Recycler::Waiting(std::size_t size) {
#ifndef BRICKYARD_RECYCLER_OFF
  if (size == 0) size = 1;
  if (size > kLargest || listsGone) return 0;
  return lists.count[ClassOf(size)];
#else
  (void)size;
  return 0;
#endif
}

void Recycler::Reserve(const RecyclerCounts& counts, std::size_t times) {
  for (std::size_t c = 0; c < RecyclerCounts::kClasses; ++c)
    if (counts.perClass[c] > 0) Reserve((c + 1) * kGrain, counts.perClass[c] * times);
}
