/*
 * Reads a data folder's event journal, older segments included, and prints totals a person can
 * scan. The segments are joined oldest first into one text, and a single pass takes it line by
 * line as JSON. Each non-empty line is a journal note, an unreadable line or an event that may
 * move a counter. Results go to out only after that pass, so a failed read leaves out untouched.
 * Ad figures gather in a map keyed by ad type, and each key becomes one table row.
 */
#include "app/AnalyticsSummary.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>
#include <vector>

#include "platform/core/FileReader.h"
#include "platform/core/JsonDepth.h"

namespace {
/// What the analytics files say about one kind of advertisement.
struct AdCounts {
  int offered = 0;  ///< "video_ads_available"
  int failed = 0;   ///< of those, "not_available": none was loaded
  int shown = 0;    ///< "video_ads_started"
  int watched = 0;  ///< "video_ads_watch" results
  int clicked = 0;
  int canceled = 0;
  int other = 0;  ///< a result the game does not send (a hand-edited file)
};
}  // namespace

int PrintAnalyticsSummary(const std::string& dataDir, std::ostream& out, std::ostream& err) {
  // The kept segments, oldest first: events.jsonl.2, events.jsonl.1, events.jsonl.
  const std::string path = dataDir + "/analytics/events.jsonl";
  std::string all;
  // Numbered segments are optional: one that cannot be read is passed over without a message.
  for (int n = 8; n >= 1; --n) {
    std::string segment;
    if (!FileReader::Read(path + "." + std::to_string(n), segment)) all += segment;
  }
  std::string current;
  // The unnumbered file must be readable even when older segments were found; otherwise the
  // summary ends here.
  if (std::error_code e = FileReader::Read(path, current)) {
    err << "brickyard analytics: cannot read " << FileReader::Describe(path, e) << "\n";
    return 2;
  }
  all += current;
  std::istringstream in(all);
  int started = 0, finished = 0, wins = 0, badLines = 0;
  long long cuts = 0, cutBytes = 0, droppedRecords = 0;
  std::vector<int> times;
  std::map<std::string, AdCounts> ads;  // by ad type
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    // A line nested too deeply becomes null without reaching the parser, and a malformed one comes
    // back discarded because the false argument turns exceptions off. Neither is an object, so
    // both end up in badLines.
    nlohmann::json j =
        JsonDepth::TooDeep(line) ? nlohmann::json(nullptr) : nlohmann::json::parse(line, nullptr, false);
    // The journal's own notes: a torn line cut off, an old segment dropped.
    if (j.is_object() && j.contains("journal") && j["journal"].is_string()) {
      // A missing or non-integer field counts as 0, so a "cut" note without "bytes" still adds one
      // cut.
      auto count = [&j](const char* k) {
        return j.contains(k) && j[k].is_number_integer() ? j[k].get<long long>() : 0LL;
      };
      if (j["journal"] == "cut") {
        ++cuts;
        cutBytes += count("bytes");
      } else if (j["journal"] == "dropped") {
        droppedRecords += count("records");
      }
      // Notes must leave the loop here, since one without an "event" field would otherwise be
      // counted as unreadable.
      continue;
    }
    if (j.is_discarded() || !j.is_object() || !j.contains("event") || !j["event"].is_string()) {
      ++badLines;
      continue;
    }
    const std::string ev = j["event"];
    const nlohmann::json p = j.value("params", nlohmann::json::object());
    // Absent or non-string fields give an empty string. Ads without an "ad_type" therefore share
    // the empty key, printed as "(none)".
    auto text = [&](const char* k) {
      return p.contains(k) && p[k].is_string() ? p[k].get<std::string>() : std::string();
    };
    if (ev == "level_start") {
      ++started;
    } else if (ev == "level_finish") {
      ++finished;
      if (text("result") == "win") ++wins;
      if (p.contains("time") && p["time"].is_number_integer()) times.push_back(p["time"].get<int>());
    } else if (ev == "video_ads_available") {
      AdCounts& a = ads[text("ad_type")];
      ++a.offered;
      // A failed load stays in offered too: five loads with two failures give offered 5, failed 2.
      if (text("result") == "not_available") ++a.failed;
    } else if (ev == "video_ads_started") {
      ++ads[text("ad_type")].shown;
    } else if (ev == "video_ads_watch") {
      AdCounts& a = ads[text("ad_type")];
      const std::string r = text("result");
      // The conditional picks the counter itself, not a copy, so the increment lands in the map
      // entry.
      ++(r == "watched" ? a.watched : r == "clicked" ? a.clicked : r == "canceled" ? a.canceled : a.other);
    }
  }
  out << "levels started:  " << started << "\n";
  out << "levels finished: " << finished << "\n";
  if (finished > 0) {
    // Adding half the divisor rounds to the nearest whole percent: 2 wins of 3 give (200 + 1) / 3
    // = 67.
    out << "win rate:        " << (100 * wins + finished / 2) / finished << " % (" << wins << " of "
        << finished << ")\n";
    std::sort(times.begin(), times.end());
    if (!times.empty()) {
      size_t n = times.size();
      // An even count averages the two middle values: 10, 12, 15, 20 give (12 + 15) / 2.0 = 13.5.
      double median = n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2.0;
      out << "median level:    " << median << " s\n";
    }
  }
  out << "ads:";
  if (ads.empty()) {
    out << " none\n";
  } else {
    // A row per kind, in the order a show goes: offered (and of those failed: none was loaded),
    // shown, and how it ended. Banners report only their loads, each as watched or clicked.
    const bool other = std::any_of(ads.begin(), ads.end(), [](const auto& a) { return a.second.other > 0; });
    out << "\n";
    char row[160];
    std::snprintf(row, sizeof row, "  %-14s %8s %7s %6s %8s %8s %9s", "kind", "offered", "failed", "shown",
                  "watched", "clicked", "canceled");
    out << row << (other ? "    other" : "") << "\n";
    for (const auto& [type, a] : ads) {
      // The widths must match the header's. A type name over 14 characters pushes its row to the
      // right, and snprintf cuts a row at 159 characters.
      std::snprintf(row, sizeof row, "  %-14s %8d %7d %6d %8d %8d %9d",
                    type.empty() ? "(none)" : type.c_str(), a.offered, a.failed, a.shown, a.watched,
                    a.clicked, a.canceled);
      out << row;
      if (other) {
        std::snprintf(row, sizeof row, " %8d", a.other);
        out << row;
      }
      out << "\n";
    }
  }
  if (badLines) out << "unreadable lines: " << badLines << "\n";
  if (cuts) out << "torn lines cut:  " << cuts << " (" << cutBytes << " bytes)\n";
  if (droppedRecords) out << "dropped with old segments: " << droppedRecords << " records\n";
  return 0;
}
