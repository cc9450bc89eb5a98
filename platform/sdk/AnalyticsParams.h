#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

/// One analytics parameter value: text, a 32-bit signed integer or a boolean. The type travels with
/// the value, so an integer is never sent as text.
using AnalyticsValue = std::variant<std::string, std::int32_t, bool>;

/// Parameters of one analytics event: keys with values, kept in the order they were added, which is
/// the order the SDK encodes them in.
class AnalyticsParams {
 public:
  using Entry = std::pair<std::string, AnalyticsValue>;

  /// Appends an entry. A key that is already present keeps its place and takes the new value.
  AnalyticsParams& Add(std::string key, std::string value);
  AnalyticsParams& Add(std::string key, const char* value);  ///< null is stored as the empty text
  AnalyticsParams& Add(std::string key, std::int32_t value);
  AnalyticsParams& Add(std::string key, bool value);
  /// Other value types (long, double, ...) would convert silently to one of the three: refused.
  template <class T>
  AnalyticsParams& Add(std::string key, T value) = delete;

  /// The value under `key`, or null.
  const AnalyticsValue* Find(const std::string& key) const;
  size_t Size() const { return entries.size(); }
  /// Drops every entry, keeping the room they took.
  void Clear() { entries.clear(); }
  bool Empty() const { return entries.empty(); }
  const Entry& operator[](size_t index) const { return entries[index]; }
  std::vector<Entry>::const_iterator begin() const { return entries.begin(); }
  std::vector<Entry>::const_iterator end() const { return entries.end(); }

 private:
  AnalyticsParams& Put(std::string key, AnalyticsValue value);

  std::vector<Entry> entries;
};
