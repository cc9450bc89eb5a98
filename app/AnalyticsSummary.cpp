#include "app/AnalyticsSummary.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <ostream>
#include <vector>

#include <nlohmann/json.hpp>

namespace {
/// What the analytics files say about one kind of advertisement.
struct AdCounts {
  int offered = 0;   ///< "video_ads_available"
  int failed = 0;    ///< of those, "not_available": none was loaded
  int shown = 0;     ///< "video_ads_started"
  int watched = 0;   ///< "video_ads_watch" results
  int clicked = 0;
  int canceled = 0;
  int other = 0;     ///< a result the game does not send (a hand-edited file)
};
}  // namespace

int PrintAnalyticsSummary(const std::string& dataDir, std::ostream& out, std::ostream& err) {
  std::string path = dataDir + "/analytics/events.jsonl";
  std::ifstream in(path);
  if (!in) {
    err << "brickyard analytics: cannot read " << path << "\n";
    return 2;
  }
  int started = 0, finished = 0, wins = 0, badLines = 0;
  std::vector<int> times;
  std::map<std::string, AdCounts> ads;  // by ad type
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("event") || !j["event"].is_string()) {
      ++badLines;
      continue;
    }
    const std::string ev = j["event"];
    const nlohmann::json p = j.value("params", nlohmann::json::object());
    auto text = [&](const char* k) { return p.contains(k) && p[k].is_string() ? p[k].get<std::string>() : std::string(); };
    if (ev == "level_start") {
      ++started;
    } else if (ev == "level_finish") {
      ++finished;
      if (text("result") == "win") ++wins;
      if (p.contains("time") && p["time"].is_number_integer()) times.push_back(p["time"].get<int>());
    } else if (ev == "video_ads_available") {
      AdCounts& a = ads[text("ad_type")];
      ++a.offered;
      if (text("result") == "not_available") ++a.failed;
    } else if (ev == "video_ads_started") {
      ++ads[text("ad_type")].shown;
    } else if (ev == "video_ads_watch") {
      AdCounts& a = ads[text("ad_type")];
      const std::string r = text("result");
      ++(r == "watched" ? a.watched : r == "clicked" ? a.clicked : r == "canceled" ? a.canceled : a.other);
    }
  }
  out << "levels started:  " << started << "\n";
  out << "levels finished: " << finished << "\n";
  if (finished > 0) {
    out << "win rate:        " << (100 * wins + finished / 2) / finished << " % (" << wins << " of " << finished << ")\n";
    std::sort(times.begin(), times.end());
    if (!times.empty()) {
      size_t n = times.size();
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
    std::snprintf(row, sizeof row, "  %-14s %8s %7s %6s %8s %8s %9s", "kind", "offered", "failed", "shown", "watched",
                  "clicked", "canceled");
    out << row << (other ? "    other" : "") << "\n";
    for (const auto& [type, a] : ads) {
      std::snprintf(row, sizeof row, "  %-14s %8d %7d %6d %8d %8d %9d", type.empty() ? "(none)" : type.c_str(), a.offered,
                    a.failed, a.shown, a.watched, a.clicked, a.canceled);
      out << row;
      if (other) {
        std::snprintf(row, sizeof row, " %8d", a.other);
        out << row;
      }
      out << "\n";
    }
  }
  if (badLines) out << "unreadable lines: " << badLines << "\n";
  return 0;
}
