#pragma once
// Internal to platform/physics: a table addressed by ids that are handed out once and never reused.
#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

/// Slots for the ids 1, 2, 3, ... (0 is "no id"), an empty `Slot{}` where an id has none. Emptied
/// slots at the front are forgotten, so once the old ids are all gone (a scene replaced by the next)
/// the table holds only the span from its oldest live id to its newest, however many ids came
/// before. A forgotten id reads as absent, like any empty slot.
template <class Id, class Slot>
class IdSlots {
 public:
  /// The id of the next Append.
  Id NextId() const { return next; }

  /// Stores `slot` at NextId() and returns that id.
  Id Append(Slot slot) {
    const Id id = next;
    At(id) = std::move(slot);
    return id;
  }

  /// The slot of `id`, growing the table with empty slots up to it. NextId() stays above it.
  Slot& At(Id id) {
    if (id < first) {  // below the forgotten front: bring those ids back, empty
      std::vector<Slot> grown(static_cast<size_t>(first - id));
      grown.insert(grown.end(), std::make_move_iterator(slots.begin()), std::make_move_iterator(slots.end()));
      slots.swap(grown);
      first = id;
      dead = 0;
    }
    const size_t i = static_cast<size_t>(id - first);
    if (i >= slots.size()) slots.resize(i + 1);
    if (id >= next) next = static_cast<Id>(id + 1);
    return slots[i];
  }

  /// The slot of `id`, or null for 0, a forgotten id or one beyond the newest.
  Slot* Find(Id id) {
    if (id < first || static_cast<size_t>(id - first) >= slots.size()) return nullptr;
    return &slots[static_cast<size_t>(id - first)];
  }
  const Slot* Find(Id id) const { return const_cast<IdSlots*>(this)->Find(id); }

  /// Empties the slot of `id`; a run of empty slots at the front is then forgotten once it is at
  /// least half of the table (the moves it costs are paid for by the ids it drops).
  void Clear(Id id) {
    Slot* s = Find(id);
    if (!s) return;
    *s = Slot{};
    while (dead < slots.size() && !slots[dead]) ++dead;
    if (dead == slots.size() || (dead >= kMinDrop && 2 * dead >= slots.size())) {
      slots.erase(slots.begin(), slots.begin() + static_cast<std::ptrdiff_t>(dead));
      first = static_cast<Id>(first + dead);
      dead = 0;
    }
  }

  /// Room for a span of `count` ids (a level's bodies), so the table does not grow in play.
  void Reserve(size_t count) { slots.reserve(count); }

  /// Slots held, from the oldest id not forgotten to the newest.
  size_t Span() const { return slots.size(); }

  // Every slot held, in id order (empty ones included).
  typename std::vector<Slot>::iterator begin() { return slots.begin(); }
  typename std::vector<Slot>::iterator end() { return slots.end(); }
  typename std::vector<Slot>::const_iterator begin() const { return slots.begin(); }
  typename std::vector<Slot>::const_iterator end() const { return slots.end(); }

 private:
  static constexpr size_t kMinDrop = 32;

  std::vector<Slot> slots;  ///< index = id - first
  Id first = 1;             ///< id of slots[0]
  Id next = 1;              ///< above every id stored so far
  size_t dead = 0;          ///< slots[0, dead) are known to be empty
};
