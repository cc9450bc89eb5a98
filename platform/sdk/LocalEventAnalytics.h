#pragma once
#include <string>

#include "platform/sdk/AnalyticsJournal.h"
#include "platform/sdk/EventAnalytics.h"

/// Event analytics kept on this machine: each sent event becomes one line of
/// <data directory>/analytics/events.jsonl:
///   {"time":"2024-05-01T09:30:00.250Z","session":"3f0c...","seq":7,"event":"level_start","params":{...}}
/// with the parameters in the order given and with their types (text, integer, boolean). Events are
/// stamped when reported and written when sent; see AnalyticsJournal for what happens when the file
/// cannot be written.
class LocalEventAnalytics : public EventAnalytics {
 public:
  static constexpr const char* kFileName = "events.jsonl";

  explicit LocalEventAnalytics(std::string dataDirectory,
                               std::string session = AnalyticsJournal::RunSessionId(),
                               AnalyticsJournal::WallClock clock = {},
                               FileSystem& fileSystem = FileSystem::Real(), AnalyticsLimits limits = {});

  void ReportEvent(const std::string& eventName, const AnalyticsParams& params) override;
  void SendBufferedEvents() override;

  /// Events reported and not yet written.
  size_t Buffered() const { return journal.Buffered(); }
  uint64_t Dropped() const { return journal.Dropped(); }
  const std::string& FilePath() const { return journal.FilePath(); }

 private:
  AnalyticsJournal journal;
  std::string members;  // the record being written, kept for its room
};
