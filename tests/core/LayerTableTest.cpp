/*
 * Checks the table that maps layer names to numbers and to the bit masks used for navigation. The
 * first test reaches the table through an engine, including how a scene is saved and loaded when a
 * layer has no name; the others load JSON straight into a table. A refused load has to give its
 * reason through the error string and leave the earlier names in place.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/core/Engine.h"
#include "platform/core/LayerTable.h"
#include "platform/core/SceneFile.h"

TEST(LayerTable, KnowsOnlyDefaultUntilTheGameNamesItsLayers) {
  Engine e;
  EXPECT_EQ(e.layers.NameToLayer("Default"), 0);
  EXPECT_EQ(e.layers.NameToLayer("Ground"), -1);
  EXPECT_EQ(e.layers.navigationWalkable, 0u);
  GameObject* o = e.CreateObject("O");
  o->layer = 7;
  EXPECT_EQ(SceneFile::SaveTree(*o)["layer"], 7) << "an unnamed layer is saved as its number";
  EXPECT_THROW(
      SceneFile::Load(e, nlohmann::json::parse(R"({"objects": [{"name": "A", "layer": "Ground"}]})"), "t"),
      std::exception);
}

TEST(LayerTable, LoadsNamesAndNavigationLayers) {
  LayerTable t;
  std::string error;
  ASSERT_TRUE(t.Load(nlohmann::json::parse(R"({"names": {"Default": 0, "Floor": 4, "Crate": 9},
                                               "navigation": {"walkable": ["Floor"], "ignored": ["Crate"]}})"),
                     error))
      << error;
  EXPECT_EQ(t.NameToLayer("Floor"), 4);
  EXPECT_EQ(t.LayerToName(9), "Crate");
  // A name the table doesn't know adds no bit, so the mask is bits 4 and 9 alone: 16 + 512 = 528.
  EXPECT_EQ(t.GetMask({"Floor", "Crate", "Nope"}), (1u << 4) | (1u << 9));
  EXPECT_EQ(t.navigationWalkable, 1u << 4);
  EXPECT_EQ(t.navigationIgnored, 1u << 9);
}

TEST(LayerTable, AMalformedTableIsRefusedAndLeavesTheOldOne) {
  const char* cases[][2] = {
      {R"([])", "needs \"names\""},
      {R"({"names": {"A": 32}})", "\"A\" needs a number 0 to 31"},
      {R"({"names": {"A": 1, "B": 1}})", "\"B\" needs a number 0 to 31 of its own"},
      {R"({"names": {"A": "one"}})", "\"A\" needs"},
      {R"({"names": {"A": 1}, "navigation": {"walkable": ["B"]}})",
       "unknown layer \"B\" in \"navigation.walkable\""},
      {R"({"names": {"A": 1}, "navigation": {"ignored": "A"}})", "\"navigation.ignored\" must be a list"},
      {R"({"names": {"A": 1}, "navigation": []})", "\"navigation\" must be an object"},
  };
  for (auto& [text, expected] : cases) {
    LayerTable t;
    // None of the JSON cases uses this name, so finding it at 3 afterwards shows that the refused
    // load did not replace the old names.
    t.SetName(3, "Kept");
    std::string error;
    EXPECT_FALSE(t.Load(nlohmann::json::parse(text), error)) << text;
    EXPECT_NE(error.find(expected), std::string::npos) << text << ": " << error;
    EXPECT_EQ(t.NameToLayer("Kept"), 3) << text;
  }
}
