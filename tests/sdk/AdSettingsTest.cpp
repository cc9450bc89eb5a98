/*
 * Checks how ad settings are read from JSON, both through Load, which lays a data directory file
 * over the asset file, and through FromJson, which works on a parsed document. Load reports
 * trouble to the log, while FromJson adds lines to a list the caller passes in. In both cases a
 * usable AdSettings comes back, with defaults or clamped values in place of bad members. Several
 * tests also make sure that a pasted key never shows up in a message.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/core/Log.h"
#include "platform/sdk/AdSettings.h"
#include "sdk/SdkTestSupport.h"

namespace {
// Without the environment variable the path is relative to the working directory, so the tests
// then have to be started where "assets" can be found.
std::string AssetsFile() {
  const char* root = std::getenv("BRICKYARD_ASSETS");
  return std::string(root ? root : "assets") + "/config/ads.json";
}
}  // namespace

TEST(AdSettings, ShippedFileReadsCleanAndHasAccountValuesOfTheRightForm) {
  ScratchDirectory dir;
  LogCapture log;
  AdSettings s = AdSettings::Load(AssetsFile(), dir.PathOf("ads.json"));
  // The message is only evaluated when the check fails, which means there is a first line to show.
  EXPECT_TRUE(log.Lines().empty()) << log.Lines().front().text;
  EXPECT_TRUE(AdAccount::IsSdkKeyForm(s.account.sdkKey));
  EXPECT_TRUE(AdAccount::IsAdUnitIdForm(s.account.adUnitId));
  EXPECT_TRUE(AdAccount::IsAdUnitIdForm(s.account.bannerAdUnitId));
  // A single space is also the default, as the fallback test shows.
  EXPECT_EQ(s.account.adUnitIdReward, " ");
  EXPECT_EQ(s.interstitial.fillRate, 1.0f);
  EXPECT_EQ(s.interstitial.loadDelay, 0.5f);
}

TEST(AdSettings, DataDirectoryFileOverridesMemberByMember) {
  ScratchDirectory dir;
  // The override sets one nested member and two at the top level, to show that the merge goes
  // inside "interstitial" and does not replace the whole object.
  dir.Write(
      "ads.json",
      R"({"interstitial": {"fillRate": 0.25}, "reachability": "offline", "adUnitIdReward": "0123456789abcdef"})");
  AdSettings s = AdSettings::Load(AssetsFile(), dir.PathOf("ads.json"));
  EXPECT_EQ(s.interstitial.fillRate, 0.25f);
  EXPECT_EQ(s.interstitial.loadDelay, 0.5f) << "members the override leaves out keep the asset file's value";
  EXPECT_EQ(s.reachability, "offline");
  EXPECT_EQ(s.account.adUnitIdReward, "0123456789abcdef");
  EXPECT_TRUE(AdAccount::IsSdkKeyForm(s.account.sdkKey));
}

TEST(AdSettings, BadMembersAreReportedAndClampedWithoutShowingTheKey) {
  std::vector<std::string> problems;
  nlohmann::json doc = nlohmann::json::parse(R"({
    "sdkKey": "not-the-right-length", "adUnitId": "xyz", "seed": -3, "reachability": "sometimes",
    "interstitial": {"fillRate": 1.5, "loadDelay": "soon", "loadFailCode": 4294967296, "colour": 1},
    "rewarded": {"duration": -2, "rewardAmount": 5},
    "banner": {"refreshInterval": 10, "closeAfter": 1},
    "extra": true})");
  // A number out of range is clamped: fillRate 1.5 becomes 1 and duration -2 becomes 0. A value of
  // the wrong type or form falls back to its default, and so does 4294967296, which is 2^32 and
  // does not fit a 32-bit integer.
  AdSettings s = AdSettings::FromJson(doc, problems);
  EXPECT_EQ(s.interstitial.fillRate, 1.0f);
  EXPECT_EQ(s.interstitial.loadDelay, 0.5f);
  EXPECT_EQ(s.interstitial.loadFailCode, 204);
  EXPECT_EQ(s.rewarded.duration, 0.0f);
  // Read from inside "rewarded" in the document, though it is a member of the settings themselves.
  EXPECT_EQ(s.rewardAmount, 5);
  EXPECT_EQ(s.banner.refreshInterval, 10.0f);
  EXPECT_EQ(s.seed, 0u);
  EXPECT_EQ(s.reachability, "auto");
  std::string all;
  for (const std::string& p : problems) all += p + "\n";
  for (const char* fragment : {"sdkKey is not 86", "adUnitId is not 16", "seed", "reachability",
                               "interstitial.fillRate", "interstitial.loadDelay", "interstitial.loadFailCode",
                               "interstitial.colour", "rewarded.duration", "banner.closeAfter", "extra"})
    EXPECT_NE(all.find(fragment), std::string::npos) << fragment << " in\n" << all;
  EXPECT_EQ(all.find("not-the-right-length"), std::string::npos);
  // One line for each fragment above, so the valid rewardAmount and refreshInterval raised none.
  EXPECT_EQ(problems.size(), 11u) << all;
}

TEST(AdSettings, UnreadableFilesFallBackToDefaults) {
  ScratchDirectory dir;
  dir.Write("broken.json", "{ not json");
  LogCapture log;
  // The asset file is missing and the override is broken, so both ways of failing are met in one
  // call.
  AdSettings s = AdSettings::Load(dir.PathOf("missing.json"), dir.PathOf("broken.json"));
  EXPECT_TRUE(log.Contains("missing.json"));
  EXPECT_TRUE(log.Contains("broken.json is not a JSON object"));
  EXPECT_EQ(s.interstitial.loadDelay, 0.5f);
  EXPECT_EQ(s.account.adUnitIdReward, " ");
}

// The key (or any value) pasted into the wrong place: every line names the setting and the type it
// should have, and no line shows any part of what was pasted.
TEST(AdSettings, WarningsNameTheSettingAndTypeNeverAValue) {
  // 3 + 80 + 3 characters make the 86 that a key must have. The long run of one letter means that
  // a search for "kkkk" also finds a shortened piece of it.
  const std::string key = "Zq9" + std::string(80, 'k') + "x_Y";
  struct Case {
    std::string document;
    std::string expected;
  } cases[] = {
      {R"({"initializeDelay": ")" + key + R"("})", "initializeDelay is not a finite number"},
      {R"({"seed": ")" + key + R"("})", "seed is not an unsigned 32-bit integer"},
      {R"({"interstitial": {"loadFailCode": ")" + key + R"("}})",
       "interstitial.loadFailCode is not a 32-bit integer"},
      {R"({"adUnitId": [")" + key + R"("]})", "adUnitId is not a string"},
      {R"({"rewarded": {"rewardLabel": {"k": ")" + key + R"("}}})", "rewarded.rewardLabel is not a string"},
      {R"({")" + key + R"(": 1})", "<a name not shown> is not a known setting"},
      {R"({"banner": {")" + key + R"(": 1}})", "banner.<a name not shown> is not a known setting"},
      {R"({"banner": {"fillrate": 1}})", "banner.fillrate is not a known setting"},  // a typo is shown
      {R"({"reachability": ")" + key + R"("})", "reachability is not \"auto\", \"online\" or \"offline\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    std::vector<std::string> problems;
    AdSettings::FromJson(nlohmann::json::parse(c.document), problems);
    // Exactly one line, so a misplaced value is not reported a second time in other words.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0], c.expected);
    EXPECT_EQ(problems[0].find("kkkk"), std::string::npos);
  }
}
