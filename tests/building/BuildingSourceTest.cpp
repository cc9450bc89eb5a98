// The building-source text format and the template made from it, in-process.
#include <gtest/gtest.h>

#include <string>

#include "game/building/BuildingSource.h"

namespace {
using Json = nlohmann::json;

// Parse and template errors pass straight through to the caller, which the final test in this
// group relies on. The name given to Parse is the one error messages start with.
Json Template(const std::string& text) {
  return BuildingSource::Parse(text, "b.txt").TemplateJson();
}

// The returned pointers aim into `tpl`, so it has to outlive them; each caller keeps it in a local
// variable. Order follows the children array, and a child without a layer is skipped through the
// empty default.
std::vector<const Json*> Blocks(const Json& tpl) {
  std::vector<const Json*> out;
  for (const Json& c : tpl["children"])
    if (c.value("layer", "") == "BrickBuild") out.push_back(&c);
  return out;
}

// Gives the first component of that type, or null if there is none. `object` must have a
// components array, because operator[] on a const Json does not create a missing key.
const Json* Part(const Json& object, const std::string& type) {
  for (const Json& p : object["components"])
    if (p["type"] == type) return &p;
  return nullptr;
}

TEST(BuildingSource, SettingsAndLayersAreRead) {
  BuildingSource src = BuildingSource::Parse(
      "// a comment\nname Tower\ncell 2 0.5 1\nkey A mesh=cone turn=90 scale=1,2,3 offset=0.5,0,0\n"
      "flags isPhysics isFx\ntrigger 5 2 5 0 1.5 0\ndrop 0 3 0\nshow rocket\nlayer x3\nAA.\n\n\nlayer\n.A\n",
      "tower.txt");
  EXPECT_EQ(src.name, "Tower");
  EXPECT_EQ(src.cell.x, 2.0f);
  EXPECT_EQ(src.blockSize.y, 0.5f) << "the block size follows the cell unless set";
  ASSERT_EQ(src.keys.count('A'), 1u);
  EXPECT_EQ(src.keys['A'].mesh, "cone");
  EXPECT_EQ(src.keys['A'].turn, 90.0f);
  EXPECT_EQ(src.flags, (std::set<std::string>{"isPhysics", "isFx"}));
  // Of the six numbers on the trigger line the second three are the centre, so its y is the fifth
  // number, 1.5.
  EXPECT_EQ(src.triggerCentre.y, 1.5f);
  ASSERT_TRUE(src.drop);
  EXPECT_EQ(src.show, "rocket");
  // "layer x3" fills indices 0 to 2 with the same rows, which puts the single layer after it at
  // index 3.
  ASSERT_EQ(src.layers.size(), 4u) << "a layer repeated three times, then one more";
  EXPECT_EQ(src.layers[0], (std::vector<std::string>{"AA."})) << "trailing empty rows do not count";
  EXPECT_EQ(src.layers[3], (std::vector<std::string>{".A"}));
}

TEST(BuildingSource, FaultsNameTheFileAndLine) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"wobble 3\nlayer\n#\n", "b.txt:1: unknown line \"wobble 3\""},
      {"cell 1 0 1\nlayer\n#\n", "b.txt:1: cell sizes must be > 0"},
      {"cell 1 x 1\nlayer\n#\n", "b.txt:1: \"x\" is not a number"},
      {"key AB\nlayer\n#\n", "b.txt:1: a key is one visible character"},
      {"key A colour=red\nlayer\n#\n", "b.txt:1: unknown key setting \"colour\""},
      {"flags isShiny\nlayer\n#\n", "b.txt:1: unknown flag \"isShiny\""},
      {"trigger 1 2\nlayer\n#\n", "b.txt:1: expected three numbers"},
      {"show fireworks\nlayer\n#\n", "b.txt:1: unknown show \"fireworks\""},
      {"fx mesh=cone\nlayer\n#\n", "b.txt:1: an fx line needs name=..."},
      {"part enabled=false\nlayer\n#\n", "b.txt:1: a part line needs type=..."},
      {"name X\n\nlayer x0\n#\n", "b.txt:3: a layer repeats at least once"},
      {"layer x-1\n#\n", "b.txt:1: \"-1\" is not a count"},
      {"layer y2\n#\n", "b.txt:1: expected \"layer\" or \"layer x<count>\""},
      {"name X\n", "b.txt: no layers"},
      {"flags dropIsPoint\nlayer\n#\n", "b.txt: dropIsPoint needs a \"drop\" point"},
  };
  // Each message is looked for as a substring. Blank lines count towards the number, so the bad
  // layer after "name X" and an empty line is reported at 3, while faults of the text as a whole
  // carry only the file name.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      BuildingSource::Parse(c.text, "b.txt");
      // ADD_FAILURE records the failure without leaving the loop, so the remaining cases still
      // run.
      ADD_FAILURE() << "no error";
    } catch (const BuildingSourceError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(BuildingSource, TemplateHasOneSlotPerCharacterCentredBottomUp) {
  Json tpl = Template("cell 1 1 1\nkey B turn=45 mesh=cone\nlayer\nA.A\n...\nA.A\nlayer\n.B.\n");
  std::vector<const Json*> blocks = Blocks(tpl);
  // The bottom layer gives four blocks, two in its first row and two in its third, and the upper
  // layer gives one.
  ASSERT_EQ(blocks.size(), 5u);
  // Three columns and three rows: the grid is centred on the site, back row (far z) first.
  EXPECT_EQ((*blocks[0])["position"], Json::array({-1.0f, 0.5f, 1.0f}));
  // Last block of the bottom layer: column 2 gives x 2 - 1 = 1, half a cell gives y 0.5, and row 2
  // gives z 1 - 2 = -1.
  EXPECT_EQ((*blocks[3])["position"], Json::array({1.0f, 0.5f, -1.0f}));
  const Json& top = *blocks[4];
  // This layer has a single row, yet z is 1 and not 0: rows count from the back of the whole grid
  // and are not centred per layer. Height is one full cell plus a half.
  EXPECT_EQ(top["position"], Json::array({0.0f, 1.5f, 1.0f}));
  EXPECT_EQ(top["rotation"], Json::array({0.0f, 45.0f, 0.0f}));
  EXPECT_EQ((*Part(top, "MeshRenderer"))["mesh"], "cone");
  EXPECT_EQ((*Part(tpl, "Build"))["isPhysics"], false);
  EXPECT_EQ(Part(tpl, "AnimationObject"), nullptr) << "no show and no effect";
}

TEST(BuildingSource, EffectsStartHiddenAndPartValuesReadAsJsonOrWords) {
  Json tpl = Template(
      "show phone\nfx name=Glow color=1,0,0 burst=sparks:12:0.5\n"
      "part type=Spinner speed=2.5 axis=[0,1,0] label=hello on=true\nlayer\n#\n");
  const Json* glow = nullptr;
  for (const Json& c : tpl["children"])
    if (c["name"] == "Glow") glow = &c;
  ASSERT_NE(glow, nullptr);
  EXPECT_EQ((*glow)["active"], false);
  const Json* burst = Part(*glow, "ParticleBurst");
  ASSERT_NE(burst, nullptr);
  // The burst value is split at colons, and its second field is the count.
  EXPECT_EQ((*burst)["count"], 12);
  const Json* spinner = Part(tpl, "Spinner");
  ASSERT_NE(spinner, nullptr);
  // 2.5, true and the array are taken as JSON values; "hello" is not valid JSON, so it stays a
  // string.
  EXPECT_EQ((*spinner)["speed"], 2.5);
  EXPECT_EQ((*spinner)["axis"], Json::array({0, 1, 0}));
  EXPECT_EQ((*spinner)["label"], "hello");
  EXPECT_EQ((*spinner)["on"], true);
  const Json* show = Part(tpl, "AnimationObject");
  ASSERT_NE(show, nullptr);
  EXPECT_EQ((*show)["isPhone"], true);
  // The show points at the effect by an id made of "fx_" and the effect's name.
  EXPECT_EQ((*show)["fx"], Json::array({{{"ref", "fx_Glow"}}}));
}

TEST(BuildingSource, LayersWithoutABlockMakeNoTemplate) {
  // The layer itself is present, so this is a different case from the "no layers" fault: all of
  // its cells are empty.
  EXPECT_THROW(Template("layer\n...\n"), BuildingSourceError);
}
}  // namespace
