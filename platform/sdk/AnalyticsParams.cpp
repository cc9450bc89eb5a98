/*
 * Collects analytics parameters as typed values under text keys. Each Add overload fixes the
 * value's type and passes it to Put, which overwrites a key already present in its old place and
 * otherwise appends, so no key stands twice.
 */
#include "platform/sdk/AnalyticsParams.h"

AnalyticsParams& AnalyticsParams::Add(std::string key, std::string value) {
  return Put(std::move(key), AnalyticsValue(std::in_place_index<0>, std::move(value)));
}

// Without this overload a string literal would convert to bool and be stored as true.
AnalyticsParams& AnalyticsParams::Add(std::string key, const char* value) {
  return Put(std::move(key), AnalyticsValue(std::in_place_index<0>, value ? value : ""));
}

AnalyticsParams& AnalyticsParams::Add(std::string key, std::int32_t value) {
  return Put(std::move(key), AnalyticsValue(std::in_place_index<1>, value));
}

AnalyticsParams& AnalyticsParams::Add(std::string key, bool value) {
  return Put(std::move(key), AnalyticsValue(std::in_place_index<2>, value));
}

const AnalyticsValue* AnalyticsParams::Find(const std::string& key) const {
  for (const Entry& e : entries)
    if (e.first == key) return &e.second;
  return nullptr;
}

AnalyticsParams& AnalyticsParams::Put(std::string key, AnalyticsValue value) {
  for (Entry& e : entries) {
    if (e.first == key) {
      e.second = std::move(value);
      return *this;
    }
  }
  entries.emplace_back(std::move(key), std::move(value));
  return *this;
}
