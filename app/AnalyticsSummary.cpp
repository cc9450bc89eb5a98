#include "app/AnalyticsSummary.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <ostream>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/JsonDepth.h"

int PrintAnalyticsSummary(const std::string& dataDir, std::ostream& out, std::ostream& err) {
  std::string path = dataDir + "/analytics/events.jsonl";
  std::ifstream in(path);
  if (!in) {
    err << "brickyard analytics: cannot read " << path << "\n";
    return 2;
  }
  int started = 0, finished = 0, wins = 0, badLines = 0;
  std::vector<int> times;
  std::map<std::string, int> adsShown;                        // by ad type
  std::map<std::string, std::map<std::string, int>> adResults;  // type -> result -> count
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    nlohmann::json j =
        JsonDepth::TooDeep(line) ? nlohmann::json(nullptr) : nlohmann::json::parse(line, nullptr, false);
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
    } else if (ev == "video_ads_started") {
      ++adsShown[text("ad_type")];
    } else if (ev == "video_ads_watch") {
      ++adResults[text("ad_type")][text("result")];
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
  out << "ads shown:";
  if (adsShown.empty()) out << " none";
  for (auto& [type, n] : adsShown) out << " " << type << " " << n;
  out << "\n";
  for (auto& [type, results] : adResults) {
    out << "  " << type << ":";
    for (auto& [r, n] : results) out << " " << r << " " << n;
    out << "\n";
  }
  if (badLines) out << "unreadable lines: " << badLines << "\n";
  return 0;
}
