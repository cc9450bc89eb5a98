#pragma once
#include <string>

#include "platform/sdk/AnalyticsParams.h"

/// The event-analytics SDK as the game uses it: a shared instance that takes named events with their
/// parameters and sends what it has buffered when asked. The app owns the instance and installs it;
/// a networked SDK would implement the same two calls.
class EventAnalytics {
 public:
  virtual ~EventAnalytics();

  /// The installed instance, or null when the app has installed none.
  static EventAnalytics* Instance();
  /// Installs the shared instance (null removes it). An instance removes itself when destroyed.
  static void SetInstance(EventAnalytics* instance);

  /// Buffers one event; the parameters keep their order and types.
  virtual void ReportEvent(const std::string& eventName, const AnalyticsParams& params) = 0;
  /// Sends every buffered event now.
  virtual void SendBufferedEvents() = 0;

 private:
  static inline EventAnalytics* instance = nullptr;
};
