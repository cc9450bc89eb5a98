#include "platform/sdk/LocalEventAnalytics.h"

#include <variant>

LocalEventAnalytics::LocalEventAnalytics(std::string dataDirectory, std::string session,
                                         AnalyticsJournal::WallClock clock, FileSystem& fileSystem)
    : journal(std::move(dataDirectory), kFileName, std::move(session), std::move(clock), fileSystem) {}

void LocalEventAnalytics::ReportEvent(const std::string& eventName, const AnalyticsParams& params) {
  nlohmann::ordered_json values = nlohmann::ordered_json::object();
  for (const auto& [key, value] : params)
    std::visit([&values, &key](const auto& v) { values[key] = v; }, value);
  nlohmann::ordered_json fields;
  fields["event"] = eventName;
  fields["params"] = std::move(values);
  journal.Add(fields);
}

void LocalEventAnalytics::SendBufferedEvents() {
  journal.Flush();
}
