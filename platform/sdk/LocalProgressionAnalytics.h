#pragma once
#include <string>

#include "platform/sdk/AnalyticsJournal.h"
#include "platform/sdk/ProgressionAnalytics.h"

/// Progression analytics kept on this machine: each event becomes one line of
/// <data directory>/analytics/progression.jsonl, written at once:
///   {"time":"2024-05-01T09:30:00.250Z","session":"3f0c...","seq":2,"status":"complete","name":"level 4"}
/// Lines that cannot be written wait for the next event (see AnalyticsJournal).
class LocalProgressionAnalytics : public ProgressionAnalytics {
 public:
  static constexpr const char* kFileName = "progression.jsonl";

  explicit LocalProgressionAnalytics(std::string dataDirectory,
                                     std::string session = AnalyticsJournal::RunSessionId(),
                                     AnalyticsJournal::WallClock clock = {},
                                     FileSystem& fileSystem = FileSystem::Real(),
                                     AnalyticsLimits limits = {});

  void Initialize() override { ++initializeCalls; }
  void ReportProgression(ProgressionStatus status, const std::string& name) override;

  /// How often Initialize has been called.
  int InitializeCalls() const { return initializeCalls; }
  size_t Buffered() const { return journal.Buffered(); }
  const std::string& FilePath() const { return journal.FilePath(); }

 private:
  AnalyticsJournal journal;
  int initializeCalls = 0;
};
