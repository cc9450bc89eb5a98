#include "platform/physics/BulletMemory.h"

#include <LinearMath/btAlignedAllocator.h>

#include <cstddef>
#include <cstdint>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define BRICKYARD_BULLET_MEMORY_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRICKYARD_BULLET_MEMORY_OFF 1
#endif
#endif

#ifndef BRICKYARD_BULLET_MEMORY_OFF
namespace {
// Each block starts with a header holding its size class, so a free (which Bullet makes
// without a size) knows its list. 16 bytes keep the block 16-byte aligned.
constexpr std::size_t kHeader = 16;
constexpr std::size_t kGrain = 64;
constexpr std::size_t kClasses = 64;  // up to 4 KiB: a rigid body is about 700 bytes
// Blocks kept per list: a level adds four small blocks and a body per slot it shows (a few
// hundred) on top of its bricks coming and going; at most about 2 MB in all.
constexpr std::uint32_t kCap = 2048;
constexpr std::uint32_t kLarge = 0xffffffffu;

struct Block {
  Block* next;
};

struct FreeLists {
  Block* head[kClasses] = {};
  std::uint32_t count[kClasses] = {};
  ~FreeLists();
};

// Blocks freed after this thread's lists are gone (thread or program exit) go to the heap.
thread_local bool listsGone = false;
thread_local FreeLists lists;
thread_local unsigned long long recycled = 0;  // per thread, like the lists
thread_local unsigned long long fromHeap = 0;

FreeLists::~FreeLists() {
  listsGone = true;
  for (Block*& h : head)
    while (h) {
      Block* b = h;
      h = b->next;
      ::operator delete(b);
    }
}

std::uint32_t ClassOf(std::size_t total) {
  return static_cast<std::uint32_t>((total - 1) / kGrain);
}

void* Allocate(std::size_t size) {
  const std::size_t total = size + kHeader;
  std::uint32_t c = kLarge;
  void* raw = nullptr;
  if (total <= kGrain * kClasses && !listsGone) {
    c = ClassOf(total);
    if (Block* b = lists.head[c]) {
      lists.head[c] = b->next;
      --lists.count[c];
      ++recycled;
      raw = b;
    } else {
      raw = ::operator new((c + 1) * kGrain, std::nothrow);
      ++fromHeap;
    }
  } else {
    raw = ::operator new(total, std::nothrow);
    ++fromHeap;
  }
  if (!raw) return nullptr;  // Bullet checks for a null block
  *static_cast<std::uint32_t*>(raw) = c;
  return static_cast<unsigned char*>(raw) + kHeader;
}

void Free(void* block) {
  if (!block) return;
  void* raw = static_cast<unsigned char*>(block) - kHeader;
  const std::uint32_t c = *static_cast<std::uint32_t*>(raw);
  if (c != kLarge && !listsGone && lists.count[c] < kCap) {
    Block* b = static_cast<Block*>(raw);
    b->next = lists.head[c];
    lists.head[c] = b;
    ++lists.count[c];
    return;
  }
  ::operator delete(raw);
}

struct Installer {
  Installer() { btAlignedAllocSetCustom(Allocate, Free); }
};
// Before every initialiser of default priority: nothing of Bullet's is allocated yet.
__attribute__((init_priority(101))) const Installer installer;
}  // namespace

bool BulletMemory::Installed() {
  return true;
}

void BulletMemory::Reserve(unsigned long size, unsigned long count) {
  // Bullet's aligned allocation asks for room to align by 16 and keep the unaligned pointer.
  const std::size_t total = size + sizeof(void*) + 15 + kHeader;
  if (total > kGrain * kClasses || listsGone) return;
  const std::uint32_t c = ClassOf(total);
  for (unsigned long added = 0; added < count && lists.count[c] < kCap; ++added) {
    Block* b = static_cast<Block*>(::operator new((c + 1) * kGrain));
    b->next = lists.head[c];
    lists.head[c] = b;
    ++lists.count[c];
  }
}

unsigned long long BulletMemory::Recycled() {
  return recycled;
}

unsigned long long BulletMemory::FromHeap() {
  return fromHeap;
}
#else
bool BulletMemory::Installed() {
  return false;
}

void BulletMemory::Reserve(unsigned long, unsigned long) {}

unsigned long long BulletMemory::Recycled() {
  return 0;
}

unsigned long long BulletMemory::FromHeap() {
  return 0;
}
#endif
