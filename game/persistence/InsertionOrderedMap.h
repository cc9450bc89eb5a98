#pragma once
#include <cstddef>
#include <unordered_map>
#include <utility>
#include <vector>

/// Map that keeps its entries in the order their keys first entered it; overwriting a value keeps
/// the entry where it is. Entries are never removed. Iteration yields (key, value) pairs in order.
template <class K, class V>
class InsertionOrderedMap {
 public:
  using Entry = std::pair<K, V>;

  /// Adds the entry at the end, or overwrites the value of the existing one in place.
  void Set(const K& key, V value) {
    auto [it, added] = index.try_emplace(key, entries.size());
    if (added) {
      entries.emplace_back(key, std::move(value));
    } else {
      entries[it->second].second = std::move(value);
    }
  }

  /// The value of `key`, or null if absent.
  const V* Find(const K& key) const {
    auto it = index.find(key);
    return it == index.end() ? nullptr : &entries[it->second].second;
  }
  bool Contains(const K& key) const { return index.count(key) != 0; }
  std::size_t Size() const { return entries.size(); }
  bool Empty() const { return entries.empty(); }

  typename std::vector<Entry>::const_iterator begin() const { return entries.begin(); }
  typename std::vector<Entry>::const_iterator end() const { return entries.end(); }

 private:
  std::vector<Entry> entries;
  std::unordered_map<K, std::size_t> index;
};
