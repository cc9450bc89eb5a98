// The authoring commands, run as the real executable on files in a scratch folder.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "game/building/Build.h"
#include "game/building/BuildingComponents.h"
#include "game/building/SlicerPlanted.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflection.h"
#include "platform/core/SceneFile.h"
#include "platform/core/Template.h"
#include "platform/core/Transform.h"
#include "support/TempFolder.h"

using Json = nlohmann::json;

namespace {

class Scratch : public TempFolder {
 public:
  /// An assets folder of its own, with the game's layer names (the tool reads them from there).
  Scratch() : TempFolder("edit") {
    std::filesystem::create_directories(PathOf("config"));
    std::filesystem::copy_file(std::string(BRICKYARD_ASSETS_DIR) + "/config/layers.json",
                               PathOf("config/layers.json"));
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(PathOf(name)); }
  // Bare file names from every level of the folder. The iterator also returns names that begin
  // with a dot, which the search for leftover temporary files depends on.
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (auto& e : std::filesystem::recursive_directory_iterator(path))
      out.push_back(e.path().filename().string());
    return out;
  }
};

// A code of -1 means that the command could not be started or did not end by exiting, for example
// because a signal stopped it. No test expects that value, so it shows up as a failure.
struct RunResult {
  int code = -1;
  std::string out;
};

/// Runs brickyard-edit with `args` (already quoted where needed), assets read from `assets`.
RunResult Edit(const std::string& args, const std::string& assets) {
  // Error output is merged into the pipe so that `out` holds the tool's complaints too. Only the
  // assets path is quoted here; the shell splits `args` at spaces, which is how one string carries
  // several arguments.
  std::string cmd = std::string(BRICKYARD_EDIT_BIN) + " --assets '" + assets + "' " + args + " 2>&1";
  RunResult r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[512];
  while (size_t n = fread(buf, 1, sizeof buf, p)) r.out.append(buf, n);
  // Output is read to its end before pclose waits for the child; the other way round, a child
  // blocked on a full pipe could never finish.
  int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

/// A site with core parts only: blocks at three heights, listed out of order, and a hidden effect.
Json SmallTemplate() {
  auto block = [](const std::string& name, float x, float y) {
    // nlohmann::json turns a braced list into an object when every element is a pair starting with
    // a string, and into an array otherwise. The extra braces around the renderer are what make
    // "components" an array holding one object.
    return Json{{"name", name},
                {"position", {x, y, 0}},
                {"components", {{{"type", "MeshRenderer"}, {"mesh", "brick"}}}}};
  };
  return Json{{"name", "Site"},
              {"components", {{{"type", "Build"}, {"isVisibleMeshesMod", true}}}},
              {"children",
               {block("high", 0, 2),
                block("low_a", 0, 0),
                block("mid", 1, 1),
                block("low_b", 1, 0),
                {{"name", "Fx"}, {"active", false}, {"position", {0, 3, 0}}}}}};
}

// Lists the blocks in slot order by following each slot's reference to a child's id and from there
// to its name. Every child needs an id; SmallTemplate gives none, so this works only on a file the
// tool has written.
std::vector<std::string> SlotNames(const Json& tpl) {
  std::map<std::string, std::string> nameOf;
  for (auto& c : tpl["children"]) nameOf[c["id"]] = c["name"];
  std::vector<std::string> out;
  for (auto& c : tpl["components"])
    if (c["type"] == "Build")
      for (auto& slot : c["buildBlocks"]) out.push_back(nameOf[slot["gm"]["ref"]]);
  return out;
}

}  // namespace

TEST(EditTool, FillOrdersTheSlotsAndASecondFillLeavesTheSameFile) {
  Scratch s;
  s.Write("site.tpl.json", SmallTemplate().dump(2));
  RunResult first = Edit("fill " + s.PathOf("site.tpl.json"), s.path);
  ASSERT_EQ(first.code, 0) << first.out;
  // Four slots from five children: the effect, which has no mesh, is not counted as a block.
  EXPECT_NE(first.out.find("4 block slots"), std::string::npos) << first.out;
  std::string once = s.Read("site.tpl.json");
  Json tpl = Json::parse(once);
  // Slots go from the lowest block to the highest whatever their order in the file. The two blocks
  // at height 0 come out as low_a, then low_b.
  EXPECT_EQ(SlotNames(tpl), (std::vector<std::string>{"low_a", "low_b", "mid", "high"}));
  // The blocks had no "active" key before, so the default of true makes the check fail for a child
  // that the tool did not hide.
  for (auto& c : tpl["children"]) EXPECT_EQ(c.value("active", true), false) << c["name"];

  RunResult second = Edit("fill " + s.PathOf("site.tpl.json"), s.path);
  ASSERT_EQ(second.code, 0) << second.out;
  EXPECT_NE(second.out.find("unchanged"), std::string::npos) << second.out;
  // Compared as text and not as parsed JSON, so a change in key order or spacing would fail as
  // well.
  EXPECT_EQ(s.Read("site.tpl.json"), once);
}

TEST(EditTool, BadArgumentsAndUnreadableFilesExitTwoAndTouchNothing) {
  Scratch s;
  const std::string garbage = "{ not json";
  const std::string noBuild = R"({"name": "Plain", "children": [{"name": "a"}]})";
  const std::string scene = R"({"name": "S", "objects": [{"name": "Thing"}]})";
  const std::string badSource = "name X\nwobble 3\nlayer\n#\n";
  s.Write("garbage.tpl.json", garbage);
  s.Write("nobuild.tpl.json", noBuild);
  s.Write("s.scene.json", scene);
  s.Write("bad.txt", badSource);
  // A hundred thousand nested arrays could exhaust the stack of code that recurses once per level.
  // The tool has to refuse the file by its depth, with an ordinary message and exit code.
  const std::string deep =
      R"({"name": "Deep", "children": )" + std::string(100000, '[') + std::string(100000, ']') + "}";
  s.Write("deep.tpl.json", deep);
  // Pairs of arguments and a piece of the expected message. The /dev/zero case matters because
  // reading it never reaches an end: the tool must look at the kind of file first or it would
  // hang. "Thing" does exist in the scene, so that case gets past the name lookup and fails on the
  // absent component.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "usage"},
      {"frobnicate", "unknown command"},
      {"fill", "usage"},
      {"fill a b", "usage"},
      {"fill " + s.PathOf("missing.tpl.json"), "no such file"},
      {"fill " + s.PathOf("garbage.tpl.json"), "not valid JSON"},
      {"fill " + s.PathOf("nobuild.tpl.json"), "no Build part"},
      {"fill /dev/zero", "/dev/zero: not a regular file"},
      {"fill " + s.PathOf("deep.tpl.json"), "deep.tpl.json: nests arrays and objects deeper than 200 levels"},
      {"slice " + s.PathOf("s.scene.json"), "usage"},
      {"slice " + s.PathOf("s.scene.json") + " Nobody", "no object named"},
      {"clear " + s.PathOf("s.scene.json") + " Thing", "no SlicerPlanted"},
      {"build-template " + s.PathOf("bad.txt") + " " + s.PathOf("out.tpl.json"), "unknown line"},
      {"build-template " + s.PathOf("nothere.txt") + " " + s.PathOf("out.tpl.json"), "no such file"},
  };
  for (auto& [args, message] : cases) {
    SCOPED_TRACE(args);
    RunResult r = Edit(args, s.path);
    EXPECT_EQ(r.code, 2) << r.out;
    EXPECT_NE(r.out.find(message), std::string::npos) << r.out;
  }
  // The inputs must be unchanged to the byte after all the failed runs, and a failed
  // build-template must not leave an output file either.
  EXPECT_EQ(s.Read("garbage.tpl.json"), garbage);
  EXPECT_EQ(s.Read("nobuild.tpl.json"), noBuild);
  EXPECT_EQ(s.Read("s.scene.json"), scene);
  EXPECT_FALSE(s.Exists("out.tpl.json"));
  for (auto& name : s.Names()) EXPECT_EQ(name.find(".tmp-"), std::string::npos) << "left behind: " << name;
}

// The tool once wrote through ".NAME.tmp-PID", opened without O_EXCL: a link planted there for the
// next process ids sent the result into the link's target.
TEST(EditTool, LinksPlantedAtTheOldTempNamesAreNotFollowed) {
  Scratch s;
  s.Write("site.tpl.json", SmallTemplate().dump(2));
  s.Write("victim", "precious");
  // Stays 0 if the kernel's file cannot be read, and the assertion below then stops the test
  // before it plants links under meaningless names.
  int lastPid = 0;
  std::ifstream("/proc/sys/kernel/ns_last_pid") >> lastPid;
  ASSERT_GT(lastPid, 0);
  // The shell started by popen and the tool itself take process ids after the last one used. Three
  // hundred links leave room for other processes that start in the meantime.
  for (int pid = lastPid + 1; pid <= lastPid + 300; ++pid)
    std::filesystem::create_symlink(s.PathOf("victim"),
                                    s.PathOf(".site.tpl.json.tmp-" + std::to_string(pid)));
  RunResult r = Edit("fill " + s.PathOf("site.tpl.json"), s.path);
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(s.Read("victim"), "precious");
  // An untouched victim is not enough: the result must also have reached the real template, with
  // all four slots.
  EXPECT_EQ(SlotNames(Json::parse(s.Read("site.tpl.json"))).size(), 4u);
}

TEST(EditTool, SliceSavesTheLayoutAndClearTakesItOutAgain) {
  Scratch s;
  s.Write("templates/plank.tpl.json",
          R"({"name": "Plank", "components": [{"type": "MeshRenderer", "mesh": "cube"}]})");
  const Json scene = {{"name", "Arena"},
                      {"objects",
                       {{{"name", "Ground"}, {"id", "ground"}},
                        {{"name", "Slicer"},
                         {"id", "slicer"},
                         {"position", {1, 0, 2}},
                         {"components",
                          {{{"type", "SlicerPlanted"},
                            {"prefabSlice", "templates/plank.tpl.json"},
                            {"isX", true},
                            {"countSliceX", 3},
                            {"offsetX", 2.0},
                            {"isZ", true},
                            {"countSliceZ", 2},
                            {"offsetZ", 1.5}}}}}}}};
  s.Write("arena.scene.json", scene.dump(2));

  RunResult sliced = Edit("slice " + s.PathOf("arena.scene.json") + " Slicer", s.path);
  ASSERT_EQ(sliced.code, 0) << sliced.out;
  // Three slices along x and two along z are separate runs, so the total is 3 + 2 = 5 and not a
  // grid of 3 x 2 = 6.
  EXPECT_NE(sliced.out.find("5 slices"), std::string::npos) << sliced.out;
  const std::string afterSlice = s.Read("arena.scene.json");

  {  // The saved slices load where one frame of the slicer put them.
    // Component types have to be registered before the scene is loaded, so that the loader can
    // find SlicerPlanted by its name.
    RegisterBuildingComponents(ComponentRegistry::Global());
    Engine e;
    e.assets.root = s.path;
    e.LoadSceneFile(s.PathOf("arena.scene.json"));
    SlicerPlanted* slicer = e.FindObjectOfType<SlicerPlanted>();
    ASSERT_NE(slicer, nullptr);
    ASSERT_EQ(slicer->slices.size(), 5u);
    // The x run starts at the slicer's own position (1, 0, 2) and steps by 2: x is 1, 3, 5. The z
    // run stays at x 4 and steps by 1.5, from -1 to 0.5.
    const Vector3 want[] = {{1, 0, 2}, {3, 0, 2}, {5, 0, 2}, {4, 0, -1}, {4, 0, 0.5f}};
    for (size_t i = 0; i < 5; ++i) {
      ASSERT_TRUE(slicer->slices[i]);
      EXPECT_TRUE(Vector3::ApproxEqual(slicer->slices[i]->transform->GetPosition(), want[i])) << i;
      EXPECT_EQ(slicer->slices[i]->transform->GetParent(), slicer->transform);
    }
    // Counted before a frame runs, because a frame is when a slicer without slices would lay them
    // out; a loaded one must add no objects.
    size_t objects = e.Objects().size();
    e.Step();
    EXPECT_EQ(e.Objects().size(), objects) << "a loaded layout is not laid out again";
  }

  // The object is given by its id here, where the first run used its name. A second slice must
  // succeed without changing the file.
  RunResult again = Edit("slice " + s.PathOf("arena.scene.json") + " slicer", s.path);
  EXPECT_EQ(again.code, 0) << again.out;
  EXPECT_NE(again.out.find("already laid out"), std::string::npos) << again.out;
  EXPECT_EQ(s.Read("arena.scene.json"), afterSlice);

  RunResult cleared = Edit("clear " + s.PathOf("arena.scene.json") + " Slicer", s.path);
  ASSERT_EQ(cleared.code, 0) << cleared.out;
  EXPECT_NE(cleared.out.find("cleared 5"), std::string::npos) << cleared.out;
  Json doc = Json::parse(s.Read("arena.scene.json"));
  // The "children" key is removed altogether, as in the scene that was first written, while
  // "slices" stays as an empty array.
  EXPECT_FALSE(doc["objects"][1].contains("children"));
  EXPECT_EQ(doc["objects"][1]["components"][0]["slices"], Json::array());
  EXPECT_EQ(doc["objects"][0], scene["objects"][0]) << "other objects are left as they were";

  ASSERT_EQ(Edit("slice " + s.PathOf("arena.scene.json") + " Slicer", s.path).code, 0);
  // Comparing the whole text means that the new slices must also get the same ids and the same
  // order as the first time.
  EXPECT_EQ(s.Read("arena.scene.json"), afterSlice) << "clear, then slice, gives the same layout";
}

TEST(EditTool, BuildTemplateMakesOneSlotPerCharacterBottomLayerFirst) {
  Scratch s;
  s.Write("materials/stone.mat.json", R"({"name": "Stone", "color": [0.5, 0.5, 0.5]})");
  s.Write("tower.txt",
          "// a small test tower\n"
          "name Tower\n"
          "material materials/stone.mat.json\n"
          "cell 1 0.5 1\n"
          "key o mesh=cube turn=90\n"
          "flags dropIsPoint isVisibleMeshesMod\n"
          "drop 3 0 0\n"
          "show lighthouse\n"
          "fx name=Lamp mesh=sphere pos=0,2,0 color=1,1,0.5 burst=sparks:12\n"
          "layer x2\n"
          "#.#\n"
          "...\n"
          "o.#\n"
          "layer\n"
          ".o.\n");
  RunResult r = Edit("build-template " + s.PathOf("tower.txt") + " " + s.PathOf("tower.tpl.json"), s.path);
  ASSERT_EQ(r.code, 0) << r.out;
  // The repeated layer has four blocks, two in its first row and two in its third, so 2 x 4 plus
  // the single block on top makes 9.
  EXPECT_NE(r.out.find("9 block slots"), std::string::npos) << r.out;
  Json tpl = Json::parse(s.Read("tower.tpl.json"));
  EXPECT_EQ(tpl["name"], "Tower");

  std::map<std::string, Json> byId;
  for (auto& c : tpl["children"]) byId[c["id"]] = c;
  // Both stay null unless the part is found, which is what the is_object assertions test before
  // any field is read.
  Json build, show;
  for (auto& c : tpl["components"]) {
    if (c["type"] == "Build") build = c;
    if (c["type"] == "AnimationObject") show = c;
  }
  ASSERT_TRUE(build.is_object());
  EXPECT_EQ(build["dropIsPoint"], true);
  EXPECT_EQ(build["isVisibleMeshesMod"], true);
  EXPECT_EQ(build["dropIsDown"], false);
  ASSERT_EQ(build["buildBlocks"].size(), 9u);
  // Starts below every block centre, the lowest being at 0.25, so the first comparison holds and
  // the later ones require heights that never go down.
  float lastY = -1;
  for (auto& slot : build["buildBlocks"]) {
    // A reference to an unknown id would add a null entry to the map, and calling value() on null
    // throws, so a dangling reference fails the test.
    const Json& block = byId[slot["gm"]["ref"]];
    EXPECT_EQ(block.value("active", true), false);
    EXPECT_GE(slot["pos"][1].get<float>(), lastY);
    lastY = slot["pos"][1].get<float>();
  }
  // The grid is centred: three columns at x -1, 0, 1; three rows at z 1, 0, -1.
  const Json& top = byId[build["buildBlocks"][8]["gm"]["ref"]];
  // Slot 8 is the "o" of the third layer. Its middle column gives x 0, two layers of 0.5 plus half
  // a block give y 1.25, and the first row is the back one at z 1. The mesh and the turn of 90
  // come from the key line.
  EXPECT_EQ(top["components"][0]["mesh"], "cube");
  EXPECT_NEAR(top["position"][0].get<float>(), 0.0f, 1e-5f);
  EXPECT_NEAR(top["position"][1].get<float>(), 1.25f, 1e-5f);
  EXPECT_NEAR(top["position"][2].get<float>(), 1.0f, 1e-5f);
  EXPECT_NEAR(top["rotation"][1].get<float>(), 90.0f, 1e-3f);
  EXPECT_EQ(byId[build["pointDropBlock"]["ref"]]["position"], Json::array({3.0, 0.0, 0.0}));
  EXPECT_EQ(byId["fx_Lamp"].value("active", true), false);
  ASSERT_TRUE(show.is_object());
  EXPECT_EQ(show["isLighthouse"], true);
  EXPECT_EQ(show["fx"], Json::array({{{"ref", "fx_Lamp"}}}));

  // A built template already has the slot order, ids and hidden children that fill would write, so
  // running fill on it changes nothing.
  RunResult fill = Edit("fill " + s.PathOf("tower.tpl.json"), s.path);
  EXPECT_EQ(fill.code, 0) << fill.out;
  EXPECT_NE(fill.out.find("unchanged"), std::string::npos) << fill.out;
}
