// brickyard-edit: the level-authoring commands, run on scene and template files.
//
//   brickyard-edit fill <template file>
//   brickyard-edit slice <scene file> <object>
//   brickyard-edit clear <scene file> <object>
//   brickyard-edit build-template <source file> <template out>
//
// Files are read and written in the scene-file format. Nothing of the game runs: objects are
// created inside an open batch, so no creation hook (Awake) of any part is called, and only the
// authoring operation itself touches them. Every result is loaded again before it is written,
// and written atomically (temporary file, then rename), so a failed command leaves its file as
// it was. Exit codes: 0 done, 1 the command failed, 2 bad arguments or an unreadable file.

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/AssetsLocation.h"
#include "game/GameComponents.h"
#include "game/GameLayers.h"
#include "game/bricks/BricksComponents.h"
#include "game/building/Build.h"
#include "game/building/BuildingComponents.h"
#include "game/building/BuildingSource.h"
#include "game/building/SlicerPlanted.h"
#include "game/characters/CharactersComponents.h"
#include "game/match/MatchComponents.h"
#include "game/services/ServicesComponents.h"
#include "platform/animation/AnimationComponents.h"
#include "platform/core/Engine.h"
#include "platform/core/FileReader.h"
#include "platform/core/JsonDepth.h"
#include "platform/core/Reflection.h"
#include "platform/core/SceneFile.h"
#include "platform/core/SceneFileError.h"
#include "platform/core/Template.h"
#include "platform/core/Transform.h"
#include "platform/navigation/NavigationComponents.h"
#include "platform/physics/PhysicsComponents.h"
#include "platform/storage/AtomicFile.h"
#include "platform/ui/UiComponents.h"

using Json = nlohmann::json;
namespace fs = std::filesystem;

#ifndef BRICKYARD_VERSION
#define BRICKYARD_VERSION "0.0.0"
#endif

namespace {

/// Bad arguments or a file that cannot be read: exit code 2, nothing written.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
/// The command itself failed: exit code 1, nothing written.
struct CommandError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

/// Every part type a scene or template file may use.
void RegisterEverything() {
  RegisterGameComponents(ComponentRegistry::Global());
}

std::string AssetsRoot(const std::string& fromOption) {
  return fromOption.empty() ? FindAssetsDir() : fromOption;
}

// --- files ------------------------------------------------------------------------------------

std::string ReadText(const std::string& file) {
  std::string text;
  if (std::error_code e = FileReader::Read(file, text)) {
    if (e == std::errc::no_such_file_or_directory) throw UsageError(file + ": no such file");
    throw UsageError(FileReader::Describe(file, e));
  }
  return text;
}

Json ParseJsonText(const std::string& text, const std::string& file) {
  if (JsonDepth::TooDeep(text)) throw UsageError(file + ": " + JsonDepth::Problem());
  try {
    return Json::parse(text);
  } catch (const Json::exception& e) {  // a parse error, or a number beyond a double's range
    throw UsageError(file + ": not valid JSON: " + e.what());
  }
}

Json ReadJsonFile(const std::string& file) {
  return ParseJsonText(ReadText(file), file);
}

std::string ToText(const Json& j) {
  return j.dump(2) + "\n";
}

/// Replaces `file` by `text` through the one atomic writer, so readers see the old or the new
/// content, never a part, and nothing planted beside the file is followed.
void WriteAtomically(const std::string& file, const std::string& text) {
  fs::path target(file);
  fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) throw UsageError(file + ": folder " + dir.string() + " does not exist");
  std::string failure = AtomicFile::Write(file, text, AtomicFile::kShared);
  if (!failure.empty()) throw CommandError(failure);
}

/// Writes the document unless the file already holds exactly that text. Returns true if written.
bool SaveIfChanged(const std::string& file, const Json& doc) {
  std::string text = ToText(doc);
  std::string old;
  if (!FileReader::Read(file, old) && old == text) return false;
  WriteAtomically(file, text);
  return true;
}

// --- loading without running the game ----------------------------------------------------------

/// An engine whose objects are never woken: a batch is opened before anything is created and
/// never closed, so parts get their fields but no hooks run.
struct DormantEngine {
  Engine engine;
  explicit DormantEngine(const std::string& assetsRoot) {
    engine.assets.root = assetsRoot;
    GameLayers::Apply(engine);
    engine.BeginBatch();
  }
};

GameObject* InstantiateDormant(DormantEngine& d, const Json& root, const std::string& file) {
  auto tpl = Template::FromJson(root, file);
  try {
    return SceneFile::Instantiate(d.engine, *tpl, nullptr);
  } catch (const SceneFileError& e) {
    throw UsageError(e.what());
  }
}

void LoadSceneDormant(DormantEngine& d, const Json& doc, const std::string& file) {
  try {
    SceneFile::Load(d.engine, doc, file);
  } catch (const SceneFileError& e) {
    throw UsageError(e.what());
  }
}

/// Loads a result once more before it is written; a result that does not load is never saved.
void CheckTemplateLoads(const Json& root, const std::string& file, const std::string& assetsRoot) {
  DormantEngine d(assetsRoot);
  try {
    SceneFile::Instantiate(d.engine, *Template::FromJson(root, file), nullptr);
  } catch (const SceneFileError& e) {
    throw CommandError(std::string("the result would not load, nothing written: ") + e.what());
  }
}

void CheckSceneLoads(const Json& doc, const std::string& file, const std::string& assetsRoot) {
  DormantEngine d(assetsRoot);
  try {
    SceneFile::Load(d.engine, doc, file);
  } catch (const SceneFileError& e) {
    throw CommandError(std::string("the result would not load, nothing written: ") + e.what());
  }
}

// --- angles ---------------------------------------------------------------------------------------

/// Rotations are stored as quaternions and written back as Euler angles, which wobble in the last
/// float bits (180 comes back as 180.00002). Written angles are rounded to 1/1000 degree, in
/// [0, 360), so that loading and saving a file again gives the same text.
double TidyAngle(double a) {
  double r = std::round(a * 1000.0) / 1000.0;
  r = std::fmod(r, 360.0);
  if (r < 0) r += 360.0;
  if (r >= 360.0 - 5e-4) r = 0.0;
  return r == 0.0 ? 0.0 : r;  // no -0
}

void TidyTriple(Json& v) {
  if (!v.is_array() || v.size() != 3) return;
  for (auto& x : v)
    if (x.is_number()) x = TidyAngle(x.get<double>());
}

/// An object node and its children: their rotations and the slot rotations of Build parts.
void TidyAngles(Json& object) {
  if (!object.is_object()) return;
  if (object.contains("rotation")) TidyTriple(object["rotation"]);
  if (object.contains("components") && object["components"].is_array())
    for (auto& c : object["components"])
      if (c.is_object() && c.value("type", "") == Build::kTypeName && c.contains("buildBlocks") &&
          c["buildBlocks"].is_array())
        for (auto& slot : c["buildBlocks"])
          if (slot.is_object() && slot.contains("rot")) TidyTriple(slot["rot"]);
  if (object.contains("children") && object["children"].is_array())
    for (auto& child : object["children"]) TidyAngles(child);
}

// --- fill ----------------------------------------------------------------------------------------

struct FillResult {
  Json root;
  int slotsBefore = 0;
  int slotsAfter = 0;
  int layers = 0;
};

/// Runs Build::Fill on a template root. The slot objects of an earlier fill are hidden; they are
/// shown again first, so that filling a filled template gives the same slots again.
FillResult FillTemplate(const Json& root, const std::string& file, const std::string& assetsRoot) {
  DormantEngine d(assetsRoot);
  GameObject* site = InstantiateDormant(d, root, file);
  Build* build = site->GetComponent<Build>();
  if (!build) throw UsageError(file + ": the root object \"" + site->name + "\" has no Build part");
  FillResult r;
  r.slotsBefore = build->SlotCount();
  for (auto& slot : build->buildBlocks)
    if (slot.gm && slot.gm->transform->IsChildOf(site->transform)) slot.gm->SetActive(true);
  build->Fill();
  r.slotsAfter = build->SlotCount();
  std::vector<float> heights;
  for (auto& slot : build->buildBlocks) {
    float y = slot.gm ? slot.gm->transform->GetPosition().y : slot.pos.y;
    if (heights.empty() || y != heights.back()) heights.push_back(y);
  }
  r.layers = static_cast<int>(heights.size());
  r.root = SceneFile::SaveTree(*site);
  TidyAngles(r.root);
  return r;
}

int CommandFill(const std::vector<std::string>& args, const std::string& assetsRoot) {
  if (args.size() != 1) throw UsageError("usage: brickyard-edit fill <template file>");
  const std::string& file = args[0];
  Json root = ReadJsonFile(file);
  if (!root.is_object()) throw UsageError(file + ": a template file holds one object");
  FillResult r = FillTemplate(root, file, assetsRoot);
  CheckTemplateLoads(r.root, file, assetsRoot);
  bool written = SaveIfChanged(file, r.root);
  std::cout << file << ": " << r.slotsAfter << " block slots in " << r.layers << " heights (was "
            << r.slotsBefore << ")" << (written ? ", saved" : ", unchanged") << "\n";
  return 0;
}

// --- slice and clear ----------------------------------------------------------------------------

/// Depth-first over every object node of a scene document.
void ForEachObjectNode(Json& list, const std::function<void(Json&)>& visit) {
  if (!list.is_array()) return;
  for (auto& o : list) {
    if (!o.is_object()) continue;
    visit(o);
    if (o.contains("children")) ForEachObjectNode(o["children"], visit);
  }
}

std::set<std::string> CollectIds(Json& doc) {
  std::set<std::string> ids;
  ForEachObjectNode(doc["objects"], [&](Json& o) {
    if (o.contains("id") && o["id"].is_string()) ids.insert(o["id"].get<std::string>());
  });
  return ids;
}

/// The scene node named or identified by `name`: an id match wins, else the first object of that
/// name in file order. Several objects of one name are refused (ambiguous).
Json* FindObjectNode(Json& doc, const std::string& name, const std::string& file) {
  Json* byId = nullptr;
  std::vector<Json*> byName;
  ForEachObjectNode(doc["objects"], [&](Json& o) {
    if (o.contains("id") && o["id"] == name) byId = &o;
    if (o.contains("name") && o["name"] == name) byName.push_back(&o);
  });
  if (byId) return byId;
  if (byName.empty()) throw UsageError(file + ": no object named \"" + name + "\"");
  if (byName.size() > 1)
    throw UsageError(file + ": " + std::to_string(byName.size()) + " objects are named \"" + name +
                     "\"; give the object's id instead");
  return byName[0];
}

/// The SlicerPlanted entry of the node's own parts; a slicer that comes from the node's template
/// cannot be edited in the scene file.
Json& SlicerNode(Json& node, const std::string& file, const std::string& name) {
  if (node.contains("components") && node["components"].is_array())
    for (auto& c : node["components"])
      if (c.is_object() && c.value("type", "") == SlicerPlanted::kTypeName) return c;
  if (node.contains("template"))
    throw UsageError(file + ": the SlicerPlanted part of \"" + name +
                     "\" comes from its template; edit it where it is listed");
  throw UsageError(file + ": object \"" + name + "\" has no SlicerPlanted part");
}

struct SlicerScene {
  DormantEngine dormant;
  SlicerPlanted* slicer = nullptr;
  explicit SlicerScene(const std::string& assetsRoot) : dormant(assetsRoot) {}
};

/// Loads the scene with a marker id on the target node (a copy of the document), so the loaded
/// object can be told apart from others of the same name.
void LoadSlicer(SlicerScene& s, const Json& doc, const Json* target, const std::string& file) {
  Json copy = doc;
  // Walk both documents in step to find the copy of the target node.
  std::vector<const Json*> originals;
  std::vector<Json*> copies;
  ForEachObjectNode(const_cast<Json&>(doc)["objects"], [&](Json& o) { originals.push_back(&o); });
  ForEachObjectNode(copy["objects"], [&](Json& o) { copies.push_back(&o); });
  const std::string marker = "\x01brickyard-edit-target";
  for (size_t i = 0; i < originals.size(); ++i)
    if (originals[i] == target) (*copies[i])["id"] = marker;
  LoadSceneDormant(s.dormant, copy, file);
  for (GameObject* o : s.dormant.engine.Objects())
    if (o && std::string_view(o->fileId) == marker) s.slicer = o->GetComponent<SlicerPlanted>();
  if (!s.slicer) throw UsageError(file + ": the object has no SlicerPlanted part");
}

int CommandSlice(const std::vector<std::string>& args, const std::string& assetsRoot) {
  if (args.size() != 2) throw UsageError("usage: brickyard-edit slice <scene file> <object>");
  const std::string& file = args[0];
  const std::string& name = args[1];
  Json doc = ReadJsonFile(file);
  if (!doc.is_object() || !doc.contains("objects"))
    throw UsageError(file + ": not a scene file (no \"objects\")");
  Json* node = FindObjectNode(doc, name, file);
  Json& slicerJson = SlicerNode(*node, file, name);
  SlicerScene s(assetsRoot);
  LoadSlicer(s, doc, node, file);
  SlicerPlanted& slicer = *s.slicer;
  if (!slicer.slices.empty()) {
    std::cout << file << ": \"" << name << "\" is already laid out (" << slicer.slices.size()
              << " slices); run clear first to lay it out again\n";
    return 0;
  }
  if (!slicer.prefabSlice) throw UsageError(file + ": \"" + name + "\" has no prefabSlice template");

  slicer.Update();  // one editor frame: the layout step

  // Each slice goes into the file as an instance of the slice template at its local placement.
  std::set<std::string> used = CollectIds(doc);
  std::string base =
      node->contains("id") && (*node)["id"].is_string() ? (*node)["id"].get<std::string>() : name;
  if (!node->contains("children") || !(*node)["children"].is_array()) (*node)["children"] = Json::array();
  Json refs = Json::array();
  int counts[3] = {0, 0, 0};
  int index = 0;
  for (auto& ref : slicer.slices) {
    GameObject* o = ref.Get();
    if (!o) continue;
    std::string id;
    do id = base + ".slice" + std::to_string(index++);
    while (used.count(id));
    used.insert(id);
    SaveContext sc;
    Json child = Json::object();
    child["name"] = o->name;
    child["id"] = id;
    child["template"] = slicer.prefabSlice->path;
    child["position"] = FieldCodec<Vector3>::Save(o->transform->GetLocalPosition(), sc);
    child["rotation"] = FieldCodec<Quaternion>::Save(o->transform->GetLocalRotation(), sc);
    child["scale"] = FieldCodec<Vector3>::Save(o->transform->GetLocalScale(), sc);
    TidyAngles(child);
    (*node)["children"].push_back(child);
    refs.push_back(Json{{"ref", id}});
  }
  counts[0] = slicer.isX ? std::max(0, slicer.countSliceX) : 0;
  counts[1] = slicer.isY ? std::max(0, slicer.countSliceY) : 0;
  counts[2] = slicer.isZ ? std::max(0, slicer.countSliceZ) : 0;
  slicerJson["slices"] = refs;
  if ((*node)["children"].empty()) node->erase("children");
  if (refs.empty()) {
    std::cout << file << ": \"" << name << "\" lays out nothing (every row is off or empty); unchanged\n";
    return 0;
  }
  CheckSceneLoads(doc, file, assetsRoot);
  SaveIfChanged(file, doc);
  std::cout << file << ": \"" << name << "\" laid out " << refs.size() << " slices (x " << counts[0] << ", y "
            << counts[1] << ", z " << counts[2] << "), saved\n";
  return 0;
}

int CommandClear(const std::vector<std::string>& args, const std::string& assetsRoot) {
  if (args.size() != 2) throw UsageError("usage: brickyard-edit clear <scene file> <object>");
  const std::string& file = args[0];
  const std::string& name = args[1];
  Json doc = ReadJsonFile(file);
  if (!doc.is_object() || !doc.contains("objects"))
    throw UsageError(file + ": not a scene file (no \"objects\")");
  Json* node = FindObjectNode(doc, name, file);
  Json& slicerJson = SlicerNode(*node, file, name);
  SlicerScene s(assetsRoot);
  LoadSlicer(s, doc, node, file);
  size_t listed = s.slicer->slices.size();

  // The ids of the listed slices, as the file names them.
  std::set<std::string> ids;
  if (slicerJson.contains("slices") && slicerJson["slices"].is_array())
    for (auto& r : slicerJson["slices"])
      if (r.is_object() && r.contains("ref") && r["ref"].is_string()) ids.insert(r["ref"].get<std::string>());

  s.slicer->Clear();

  int removed = 0;
  std::function<void(Json&)> prune = [&](Json& list) {
    if (!list.is_array()) return;
    for (size_t i = 0; i < list.size();) {
      Json& o = list[i];
      if (o.is_object() && o.contains("id") && o["id"].is_string() && ids.count(o["id"].get<std::string>())) {
        list.erase(i);
        ++removed;
        continue;
      }
      if (o.is_object() && o.contains("children")) {
        prune(o["children"]);
        if (o["children"].is_array() && o["children"].empty()) o.erase("children");
      }
      ++i;
    }
  };
  prune(doc["objects"]);
  slicerJson["slices"] = Json::array();
  if (listed == 0) {
    std::cout << file << ": \"" << name << "\" has no slices; unchanged\n";
    return 0;
  }
  CheckSceneLoads(doc, file, assetsRoot);
  SaveIfChanged(file, doc);
  std::cout << file << ": \"" << name << "\" cleared " << removed << " slices, saved\n";
  return 0;
}

// --- build-template -------------------------------------------------------------------------------

int CommandBuildTemplate(const std::vector<std::string>& args, const std::string& assetsRoot) {
  if (args.size() != 2) throw UsageError("usage: brickyard-edit build-template <source file> <template out>");
  const std::string& source = args[0];
  const std::string& out = args[1];
  BuildingSource src;
  Json root;
  try {
    src = BuildingSource::Parse(ReadText(source), source);
    root = src.TemplateJson();
  } catch (const BuildingSourceError& e) {
    throw UsageError(e.what());
  }
  FillResult r = FillTemplate(root, out, assetsRoot);
  CheckTemplateLoads(r.root, out, assetsRoot);
  bool written = SaveIfChanged(out, r.root);
  std::cout << out << ": " << src.name << ", " << r.slotsAfter << " block slots in " << src.layers.size()
            << " layers" << (written ? ", saved" : ", unchanged") << "\n";
  return 0;
}

void PrintUsage(std::ostream& os) {
  os << "usage: brickyard-edit [--assets DIR] <command> ...\n"
        "  fill <template file>                      fill a building template's block slots\n"
        "  slice <scene file> <object>               lay out the object's slicer and save the slices\n"
        "  clear <scene file> <object>               remove the object's slices\n"
        "  build-template <source file> <template>   make a building template from its layer source\n";
}

void PrintHelp(std::ostream& os) {
  os << "brickyard-edit — authoring commands for Brickyard's scenes and building templates\n\n";
  PrintUsage(os);
  os << "\nOptions:\n"
        "  --assets DIR   the assets folder (default $BRICKYARD_ASSETS, else the installed or built-in one)\n"
        "  --version      print the version\n"
        "  --help         print this text\n"
        "\nEach command prints what it changed; bad arguments or unreadable files exit 2 and leave the\n"
        "file untouched; saving is atomic. See docs/BUILDINGS.md.\n";
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string assetsOption;
  if (args.size() >= 2 && args[0] == "--assets") {
    assetsOption = args[1];
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.empty()) {
    PrintUsage(std::cerr);
    return 2;
  }
  // As for brickyard: --help and --version anywhere win over the rest.
  for (const std::string& a : args) {
    if (a == "--help" || a == "-h") {
      PrintHelp(std::cout);
      return 0;
    }
  }
  for (const std::string& a : args) {
    if (a == "--version") {
      std::cout << "brickyard-edit " << BRICKYARD_VERSION << "\n";
      return 0;
    }
  }
  const std::string command = args[0];
  args.erase(args.begin());
  const std::string assetsRoot = AssetsRoot(assetsOption);
  try {
    RegisterEverything();
    if (command == "fill") return CommandFill(args, assetsRoot);
    if (command == "slice") return CommandSlice(args, assetsRoot);
    if (command == "clear") return CommandClear(args, assetsRoot);
    if (command == "build-template") return CommandBuildTemplate(args, assetsRoot);
    std::cerr << "brickyard-edit: unknown command \"" << command << "\"\n";
    PrintUsage(std::cerr);
    return 2;
  } catch (const UsageError& e) {
    std::cerr << "brickyard-edit " << command << ": " << e.what() << "\n";
    return 2;
  } catch (const CommandError& e) {
    std::cerr << "brickyard-edit " << command << ": " << e.what() << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "brickyard-edit " << command << ": " << e.what() << "\n";
    return 1;
  }
}
