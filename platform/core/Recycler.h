#pragma once
#include <cstddef>
#include <new>
#include <string>

/// Blocks taken from the free lists, per size class.
struct RecyclerCounts {
  static constexpr std::size_t kClasses = 32;
  std::size_t perClass[kClasses] = {};
  std::size_t Total() const {
    std::size_t n = 0;
    for (std::size_t c : perClass) n += c;
    return n;
  }
};

/// Free lists of small heap blocks by size (16-byte classes up to 512 bytes), one set per
/// thread. What removed objects and parts give back is handed to the next ones of that size, so
/// things made and removed all through play (a field's bricks, a building's pieces) stay off the
/// heap once play has been through them. Larger blocks, and blocks past a class's cap, go to the
/// heap. Sanitizer builds pass every block straight to the heap, so use-after-free stays visible.
namespace Recycler {
void* Allocate(std::size_t size);
void Release(void* block, std::size_t size) noexcept;
/// Puts blocks of `size` in this thread's free list until `count` of them wait there (as far as
/// the class's cap allows), for things a scene will make in play and not give back.
void Reserve(std::size_t size, std::size_t count);
/// Reserve for `times` as many blocks of each size as `counts` holds.
void Reserve(const RecyclerCounts& counts, std::size_t times);
/// Blocks of `size` waiting in this thread's free list (0 for sizes it does not keep).
std::size_t Waiting(std::size_t size);
}  // namespace Recycler

/// Counts the blocks this thread takes from the free lists while it lives (nested tallies count
/// too), so that room for more of the same can be set aside: made around the first of many
/// things made alike (a field's bricks), it tells what the next ones will take.
class RecyclerTally {
 public:
  RecyclerTally();
  ~RecyclerTally();
  RecyclerTally(const RecyclerTally&) = delete;
  RecyclerTally& operator=(const RecyclerTally&) = delete;

  const RecyclerCounts& Counts() const { return counts; }
  void Note(std::size_t sizeClass) { ++counts.perClass[sizeClass]; }

 private:
  RecyclerTally* outer;
  RecyclerCounts counts;
};

/// Standard allocator over the recycled blocks, for containers that are made and dropped in play.
template <class T>
struct RecyclingAllocator {
  using value_type = T;
  static_assert(alignof(T) <= 16, "recycled blocks are 16-byte aligned");

  RecyclingAllocator() noexcept = default;
  template <class U>
  RecyclingAllocator(const RecyclingAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(Recycler::Allocate(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept { Recycler::Release(p, n * sizeof(T)); }

  template <class U>
  bool operator==(const RecyclingAllocator<U>&) const noexcept {
    return true;
  }
};

/// A string in recycled blocks (paths built up while reading a template, which is read often).
using RecycledString = std::basic_string<char, std::char_traits<char>, RecyclingAllocator<char>>;

/// Base of a type whose instances live in recycled blocks (its `new` and `delete` go through
/// the free lists; a virtual destructor gives `delete` the full object's size).
struct RecycledStorage {
  static void* operator new(std::size_t size) { return Recycler::Allocate(size); }
  static void operator delete(void* p, std::size_t size) noexcept { Recycler::Release(p, size); }
};
