/*
 * Turns each progression event into a journal record and flushes it straight away.
 */
#include "platform/sdk/LocalProgressionAnalytics.h"

LocalProgressionAnalytics::LocalProgressionAnalytics(std::string dataDirectory, std::string session,
                                                     AnalyticsJournal::WallClock clock,
                                                     FileSystem& fileSystem, AnalyticsLimits limits)
    : journal(std::move(dataDirectory), kFileName, std::move(session), std::move(clock), fileSystem, limits) {
}

void LocalProgressionAnalytics::ReportProgression(ProgressionStatus status, const std::string& name) {
  // The ordered type keeps status ahead of name in the line; plain nlohmann::json would sort the
  // keys.
  nlohmann::ordered_json fields;
  fields["status"] = ProgressionStatusName(status);
  fields["name"] = name;
  journal.Add(fields);
  journal.Flush();
}
