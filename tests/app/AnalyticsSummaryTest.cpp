/*
 * Checks the ads part of the printed analytics summary against hand-written event logs. Each test
 * builds JSON lines, and Summary stores them in a fresh directory, runs the printer and returns
 * its text for searching.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/AnalyticsSummary.h"

namespace {

// Runs the printer on a directory holding just these events; clearing it first keeps an earlier
// call's log out of the counts.
std::string Summary(const std::string& eventLines, int* code = nullptr) {
  const std::string dir = ::testing::TempDir() + "/summary";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir + "/analytics");
  // The temporary stream closes at the end of this statement, so the log is fully written before
  // it is read.
  std::ofstream(dir + "/analytics/events.jsonl") << eventLines;
  std::ostringstream out, err;
  const int c = PrintAnalyticsSummary(dir, out, err);
  if (code) *code = c;
  return out.str();
}

// One ad event as a newline-terminated JSON line, so results can be concatenated into a log.
std::string Ad(const char* event, const char* type, const char* result) {
  return std::string(R"({"event":")") + event + R"(","params":{"ad_type":")" + type +
         R"(","placement":"x","result":")" + result + "\"}}\n";
}

}  // namespace

TEST(AnalyticsSummary, AdsTablePerKindFromOfferToOutcome) {
  std::string lines;
  for (int i = 0; i < 2; ++i) lines += Ad("video_ads_watch", "banner", "watched");
  lines += Ad("video_ads_watch", "banner", "clicked");
  lines += Ad("video_ads_available", "interstitial", "not_available");
  lines += Ad("video_ads_available", "interstitial", "success");
  lines += Ad("video_ads_started", "interstitial", "start");
  lines += Ad("video_ads_watch", "interstitial", "watched");
  lines += Ad("video_ads_available", "rewarded", "success");
  lines += Ad("video_ads_started", "rewarded", "success");
  lines += Ad("video_ads_watch", "rewarded", "canceled");
  // Starts at a value other than the expected 0, so a code that was never stored fails the check.
  int code = -1;
  const std::string out = Summary(lines, &code);
  EXPECT_EQ(code, 0);
  // Interstitial: two "available" events give offered 2, the "not_available" one failed 1. Both
  // "start" and "success" of a started event count as shown.
  const std::string table =
      "ads:\n"
      "  kind            offered  failed  shown  watched  clicked  canceled\n"
      "  banner                0       0      0        2        1         0\n"
      "  interstitial          2       1      1        1        0         0\n"
      "  rewarded              1       0      1        0        0         1\n";
  EXPECT_NE(out.find(table), std::string::npos) << out;
}

TEST(AnalyticsSummary, NoAdsAndUnknownResults) {
  EXPECT_NE(Summary(R"({"event":"level_start","params":{}})"
                    "\n")
                .find("ads: none\n"),
            std::string::npos);
  // A result the game never sends gets a column of its own rather than vanishing.
  const std::string out = Summary(Ad("video_ads_watch", "banner", "skipped"));
  // The extra heading appears with the unknown result; the table of known results above ends at
  // "canceled".
  EXPECT_NE(out.find("canceled    other\n"), std::string::npos) << out;
  EXPECT_NE(out.find("  banner                0       0      0        0        0         0        1\n"),
            std::string::npos)
      << out;
}
