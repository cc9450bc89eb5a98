#include "platform/sdk/LocalEventAnalytics.h"

#include <variant>

LocalEventAnalytics::LocalEventAnalytics(std::string dataDirectory, std::string session,
                                         AnalyticsJournal::WallClock clock, FileSystem& fileSystem,
                                         AnalyticsLimits limits)
    : journal(std::move(dataDirectory), kFileName, std::move(session), std::move(clock), fileSystem, limits) {
}

void LocalEventAnalytics::ReportEvent(const std::string& eventName, const AnalyticsParams& params) {
  nlohmann::ordered_json values = nlohmann::ordered_json::object();
  // A named entry, not a structured binding: clang 14 cannot capture a binding in a lambda.
  for (const auto& entry : params) {
    const auto& key = entry.first;
    std::visit([&values, &key](const auto& v) { values[key] = v; }, entry.second);
  }
  nlohmann::ordered_json fields;
  fields["event"] = eventName;
  fields["params"] = std::move(values);
  journal.Add(fields);
}

void LocalEventAnalytics::SendBufferedEvents() {
  journal.Flush();
}
