#pragma once
#include <string>
#include <vector>

#include "platform/sdk/EventAnalytics.h"
#include "platform/sdk/ProgressionAnalytics.h"

/// Both analytics SDKs in one recorder, installed as the shared instances while it lives. `calls`
/// keeps the order across the two SDKs: "event level_start", "send", "progression start level 1",
/// "initialize".
class RecordingAnalytics : public EventAnalytics, public ProgressionAnalytics {
 public:
  struct Event {
    std::string name;
    AnalyticsParams params;

    /// Keys in order.
    std::vector<std::string> Keys() const {
      std::vector<std::string> keys;
      for (const auto& e : params) keys.push_back(e.first);
      return keys;
    }
    /// One letter per entry: s(tring), i(nt), b(ool).
    std::string Types() const {
      std::string t;
      for (const auto& e : params) t += "sib"[e.second.index()];
      return t;
    }
    std::string Text(const std::string& key) const {
      const AnalyticsValue* v = params.Find(key);
      return v && v->index() == 0 ? std::get<std::string>(*v) : "<missing " + key + ">";
    }
    int Int(const std::string& key) const {
      const AnalyticsValue* v = params.Find(key);
      return v && v->index() == 1 ? std::get<std::int32_t>(*v) : -999999;
    }
  };

  RecordingAnalytics() {
    EventAnalytics::SetInstance(this);
    ProgressionAnalytics::SetInstance(this);
  }

  void ReportEvent(const std::string& eventName, const AnalyticsParams& params) override {
    events.push_back({eventName, params});
    calls.push_back("event " + eventName);
  }
  void SendBufferedEvents() override { calls.push_back("send"); }
  void Initialize() override {
    ++initializeCalls;
    calls.push_back("initialize");
  }
  void ReportProgression(ProgressionStatus status, const std::string& name) override {
    calls.push_back(std::string("progression ") + ProgressionStatusName(status) + " " + name);
  }

  /// Events named `name`, in order.
  std::vector<Event> Named(const std::string& name) const {
    std::vector<Event> out;
    for (const Event& e : events)
      if (e.name == name) out.push_back(e);
    return out;
  }
  /// "name:result" for every event, e.g. "video_ads_available:not_available".
  std::vector<std::string> Results() const {
    std::vector<std::string> out;
    for (const Event& e : events) out.push_back(e.name + ":" + e.Text("result"));
    return out;
  }
  void Clear() {
    events.clear();
    calls.clear();
  }

  std::vector<Event> events;
  std::vector<std::string> calls;
  int initializeCalls = 0;
};
