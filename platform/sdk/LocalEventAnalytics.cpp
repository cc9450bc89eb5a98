#include "platform/sdk/LocalEventAnalytics.h"

#include <variant>

#include "platform/sdk/JsonText.h"

LocalEventAnalytics::LocalEventAnalytics(std::string dataDirectory, std::string session,
                                         AnalyticsJournal::WallClock clock, FileSystem& fileSystem,
                                         AnalyticsLimits limits)
    : journal(std::move(dataDirectory), kFileName, std::move(session), std::move(clock), fileSystem, limits) {
}

void LocalEventAnalytics::ReportEvent(const std::string& eventName, const AnalyticsParams& params) {
  // Written straight to text when it is all ASCII (events in play are), else through nlohmann;
  // both give the same line.
  members.clear();
  JsonText out(members);
  bool plain = out.Key("event") && out.String(eventName) && out.Key("params");
  out.BeginObject();
  for (const auto& entry : params) {
    if (!plain) break;
    plain = out.Key(entry.first);
    if (!plain) break;
    if (const auto* text = std::get_if<std::string>(&entry.second))
      plain = out.String(*text);
    else if (const auto* number = std::get_if<std::int32_t>(&entry.second))
      out.Int(*number);
    else
      out.Bool(std::get<bool>(entry.second));
  }
  out.EndObject();
  if (plain) {
    journal.AddMembers(members);
    return;
  }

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
