/*
 * Checks the two sources of an MSAA choice, the --msaa option and the "msaa" field of the stored
 * "Settings" entry. Both tests walk a table in which nullopt stands for a value that is not
 * accepted. The two sources treat a bad value differently: parsing the command line fails with an
 * error text, while a bad entry simply reads as no value.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/MsaaSetting.h"
#include "platform/storage/PreferenceStore.h"
#include "tests/support/TempFolder.h"

TEST(MsaaSetting, CommandLineTakesTheFourCountsOrAuto) {
  const struct {
    const char* value;
    std::optional<int> msaa;  ///< nullopt: rejected
  } cases[] = {{"auto", MsaaSetting::kAuto},
               {"0", 0},
               {"2", 2},
               {"4", 4},
               {"8", 8},
               {"3", std::nullopt},
               {"16", std::nullopt},
               {"-1", std::nullopt},
               {"", std::nullopt},
               {"4x", std::nullopt}};
  for (const auto& c : cases) {
    std::vector<std::string> args = {"brickyard", "--msaa", c.value};
    std::vector<char*> argv;
    // The pointers lead into the strings held by args, so args must be complete before this loop
    // and must not change until Parse has returned.
    for (std::string& a : args) argv.push_back(a.data());
    std::string error;
    std::optional<CommandLine> cl = CommandLine::Parse(static_cast<int>(argv.size()), argv.data(), error);
    if (c.msaa) {
      ASSERT_TRUE(cl) << c.value << ": " << error;
      EXPECT_EQ(cl->msaa, c.msaa) << c.value;
    } else {
      EXPECT_FALSE(cl) << c.value;
      EXPECT_NE(error.find("--msaa"), std::string::npos) << error;
    }
  }
  std::string error;
  char name[] = "brickyard";
  char* argv[] = {name};
  EXPECT_FALSE(CommandLine::Parse(1, argv, error)->msaa) << "unset: the settings decide";
}

TEST(MsaaSetting, ReadFromTheSettingsEntryAndNothingWhenItIsMissingOrBad) {
  TempFolder dir("msaa");
  std::string error;
  std::unique_ptr<PreferenceStore> store = PreferenceStore::Open(dir.Path(), error);
  ASSERT_TRUE(store) << error;
  // No store at all reads the same as a store without the entry: no value, and no failure.
  EXPECT_FALSE(MsaaSetting::FromSettings(nullptr));
  EXPECT_FALSE(MsaaSetting::FromSettings(store.get())) << "no entry";
  const struct {
    const char* entry;
    std::optional<int> msaa;
  } cases[] = {
      {R"({"msaa":"auto","sounds":true})", MsaaSetting::kAuto},
      {R"({"msaa":0})", 0},
      {R"({"msaa":8})", 8},
      {R"({"msaa":"2"})", 2},
      {R"({"msaa":3})", std::nullopt},
      {R"({"msaa":4.5})", std::nullopt},
      {R"({"msaa":null})", std::nullopt},
      {R"({"sounds":false})", std::nullopt},
      {R"(["msaa",4])", std::nullopt},
      {"not json", std::nullopt},
  };
  for (const auto& c : cases) {
    // The rows share one store and one key. Asserting the write keeps a failed one from being
    // judged against the entry the row before left behind.
    ASSERT_TRUE(store->SetString("Settings", c.entry));
    EXPECT_EQ(MsaaSetting::FromSettings(store.get()), c.msaa) << c.entry;
  }
}
