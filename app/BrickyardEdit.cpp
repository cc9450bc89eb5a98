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

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/AssetsLocation.h"
#include "game/GameComponents.h"
#include "game/building/Build.h"
#include "game/building/BuildingComponents.h"
#include "game/building/SlicerPlanted.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflection.h"
#include "platform/core/SceneFile.h"
#include "platform/core/SceneFileError.h"
#include "platform/core/Template.h"
#include "platform/core/Transform.h"

#include "game/bricks/BricksComponents.h"
#include "game/characters/CharactersComponents.h"
#include "game/match/MatchComponents.h"
#include "game/services/ServicesComponents.h"
#include "platform/animation/AnimationComponents.h"
#include "platform/navigation/NavigationComponents.h"
#include "platform/physics/PhysicsComponents.h"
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
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) throw UsageError(file + ": no such file");
  std::ifstream in(file, std::ios::binary);
  if (!in) throw UsageError(file + ": cannot open for reading: " + std::strerror(errno));
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) throw UsageError(file + ": read error");
  return ss.str();
}

Json ReadJsonFile(const std::string& file) {
  std::string text = ReadText(file);
  try {
    return Json::parse(text);
  } catch (const Json::exception& e) {  // a parse error, or a number beyond a double's range
    throw UsageError(file + ": not valid JSON: " + e.what());
  }
}

std::string ToText(const Json& j) { return j.dump(2) + "\n"; }

/// Writes `text` to a temporary file next to `file`, flushes it to disk and renames it over
/// `file`, so readers see the old or the new content, never a part.
void WriteAtomically(const std::string& file, const std::string& text) {
  fs::path target(file);
  fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) throw UsageError(file + ": folder " + dir.string() + " does not exist");
  std::string tmp = (dir / ("." + target.filename().string() + ".tmp-" + std::to_string(getpid()))).string();
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw CommandError(tmp + ": cannot create: " + std::strerror(errno));
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      ::unlink(tmp.c_str());
      throw CommandError(tmp + ": write failed: " + std::strerror(err));
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    throw CommandError(tmp + ": cannot flush: " + std::strerror(err));
  }
  if (std::rename(tmp.c_str(), file.c_str()) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    throw CommandError(file + ": cannot replace: " + std::strerror(err));
  }
  if (int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

/// Writes the document unless the file already holds exactly that text. Returns true if written.
bool SaveIfChanged(const std::string& file, const Json& doc) {
  std::string text = ToText(doc);
  std::error_code ec;
  if (fs::is_regular_file(file, ec)) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    if (ss.str() == text) return false;
  }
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
  std::cout << file << ": " << r.slotsAfter << " block slots in " << r.layers << " heights (was " << r.slotsBefore
            << ")" << (written ? ", saved" : ", unchanged") << "\n";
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
    if (o && o->fileId == marker) s.slicer = o->GetComponent<SlicerPlanted>();
  if (!s.slicer) throw UsageError(file + ": the object has no SlicerPlanted part");
}

int CommandSlice(const std::vector<std::string>& args, const std::string& assetsRoot) {
  if (args.size() != 2) throw UsageError("usage: brickyard-edit slice <scene file> <object>");
  const std::string& file = args[0];
  const std::string& name = args[1];
  Json doc = ReadJsonFile(file);
  if (!doc.is_object() || !doc.contains("objects")) throw UsageError(file + ": not a scene file (no \"objects\")");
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
  std::string base = node->contains("id") && (*node)["id"].is_string() ? (*node)["id"].get<std::string>() : name;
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
  if (!doc.is_object() || !doc.contains("objects")) throw UsageError(file + ": not a scene file (no \"objects\")");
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

/// A building source: a few settings and one text grid per height layer (see docs/BUILDINGS.md).
struct BuildingSource {
  std::string name = "Building";
  Vector3 cell{1, 1, 1};        ///< grid spacing x, layer height, z [units]
  Vector3 blockSize{1, 1, 1};   ///< scale of a block object [units]
  bool blockSizeSet = false;
  std::string mesh = "brick";
  std::string material = "materials/build_block.mat.json";
  struct Key {
    std::string mesh;
    float turn = 0;          ///< about y [degrees]
    std::optional<Vector3> scale;
    Vector3 offset;          ///< from the cell centre [units]
  };
  std::map<char, Key> keys;  ///< block kinds by character (default: the source's mesh)
  std::set<std::string> flags;
  Vector3 trigger{4, 2, 4};
  Vector3 triggerCentre{0, 1, 0};
  bool triggerCentreSet = false;
  std::optional<Vector3> drop;
  std::string show;  ///< rocket, lighthouse, phone, moai or empty
  std::vector<std::map<std::string, std::string>> fx;
  std::vector<std::map<std::string, std::string>> parts;  ///< extra parts on the root
  std::vector<std::vector<std::string>> layers;           ///< bottom first; rows back (far z) to front
};

std::vector<std::string> SplitWords(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> w;
  std::string s;
  while (in >> s) w.push_back(s);
  return w;
}

float ParseFloat(const std::string& s, const std::string& where) {
  try {
    size_t used = 0;
    float v = std::stof(s, &used);
    if (used != s.size() || !std::isfinite(v)) throw std::invalid_argument(s);
    return v;
  } catch (const std::exception&) {
    throw UsageError(where + ": \"" + s + "\" is not a number");
  }
}

int ParseInt(const std::string& s, const std::string& where) {
  try {
    size_t used = 0;
    long v = std::stol(s, &used);
    if (used != s.size() || v < 0 || v > 1000000) throw std::invalid_argument(s);
    return static_cast<int>(v);
  } catch (const std::exception&) {
    throw UsageError(where + ": \"" + s + "\" is not a count");
  }
}

Vector3 ParseVector(const std::vector<std::string>& w, size_t from, const std::string& where) {
  if (w.size() < from + 3) throw UsageError(where + ": expected three numbers");
  return {ParseFloat(w[from], where), ParseFloat(w[from + 1], where), ParseFloat(w[from + 2], where)};
}

/// "x,y,z" -> Vector3 (for key=value lists).
Vector3 ParseTriple(const std::string& s, const std::string& where) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : s) {
    if (c == ',') {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  parts.push_back(cur);
  if (parts.size() != 3) throw UsageError(where + ": \"" + s + "\" should be three numbers x,y,z");
  return {ParseFloat(parts[0], where), ParseFloat(parts[1], where), ParseFloat(parts[2], where)};
}

std::map<std::string, std::string> ParseKeyValues(const std::vector<std::string>& w, size_t from,
                                                  const std::string& where) {
  std::map<std::string, std::string> kv;
  for (size_t i = from; i < w.size(); ++i) {
    auto eq = w[i].find('=');
    if (eq == std::string::npos || eq == 0) throw UsageError(where + ": expected key=value, got \"" + w[i] + "\"");
    kv[w[i].substr(0, eq)] = w[i].substr(eq + 1);
  }
  return kv;
}

bool IsEmptyCell(char c) { return c == '.' || c == ' ' || c == '\t'; }

BuildingSource ParseSource(const std::string& file) {
  std::string text = ReadText(file);
  BuildingSource src;
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  bool inLayer = false;
  int repeat = 1;
  std::vector<std::string> grid;
  auto endLayer = [&] {
    if (!inLayer) return;
    // Trailing empty rows do not count; a layer may still be all empty (a gap).
    while (!grid.empty() && std::all_of(grid.back().begin(), grid.back().end(), IsEmptyCell)) grid.pop_back();
    for (int i = 0; i < repeat; ++i) src.layers.push_back(grid);
    grid.clear();
    inLayer = false;
  };
  static const std::set<std::string> knownFlags = {"dropIsDown", "dropIsPoint", "isPhysics", "isVisibleMeshesMod",
                                                   "isFx"};
  while (std::getline(in, line)) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string where = file + ":" + std::to_string(lineNo);
    std::vector<std::string> w = SplitWords(line);
    if (line.rfind("//", 0) == 0) continue;  // comment
    if (inLayer && !(!w.empty() && w[0] == "layer")) {
      grid.push_back(line);  // a grid row, up to the next "layer" line (blank: an empty row)
      continue;
    }
    if (w.empty()) continue;
    const std::string& key = w[0];
    if (key == "layer") {
      endLayer();
      inLayer = true;
      repeat = 1;
      if (w.size() == 2) {
        if (w[1].size() < 2 || w[1][0] != 'x') throw UsageError(where + ": expected \"layer\" or \"layer x<count>\"");
        repeat = ParseInt(w[1].substr(1), where);
        if (repeat < 1) throw UsageError(where + ": a layer repeats at least once");
      } else if (w.size() > 2) {
        throw UsageError(where + ": expected \"layer\" or \"layer x<count>\"");
      }
    } else if (key == "name" && w.size() == 2) {
      src.name = w[1];
    } else if (key == "cell") {
      src.cell = ParseVector(w, 1, where);
      if (src.cell.x <= 0 || src.cell.y <= 0 || src.cell.z <= 0) throw UsageError(where + ": cell sizes must be > 0");
    } else if (key == "blockSize") {
      src.blockSize = ParseVector(w, 1, where);
      src.blockSizeSet = true;
    } else if (key == "mesh" && w.size() == 2) {
      src.mesh = w[1];
    } else if (key == "material" && w.size() == 2) {
      src.material = w[1];
    } else if (key == "key" && w.size() >= 2) {
      if (w[1].size() != 1 || IsEmptyCell(w[1][0])) throw UsageError(where + ": a key is one visible character");
      auto kv = ParseKeyValues(w, 2, where);
      BuildingSource::Key k;
      k.mesh = kv.count("mesh") ? kv["mesh"] : "";
      if (kv.count("turn")) k.turn = ParseFloat(kv["turn"], where);
      if (kv.count("scale")) k.scale = ParseTriple(kv["scale"], where);
      if (kv.count("offset")) k.offset = ParseTriple(kv["offset"], where);
      for (auto& [name, value] : kv)
        if (name != "mesh" && name != "turn" && name != "scale" && name != "offset")
          throw UsageError(where + ": unknown key setting \"" + name + "\"");
      src.keys[w[1][0]] = k;
    } else if (key == "flags") {
      for (size_t i = 1; i < w.size(); ++i) {
        if (!knownFlags.count(w[i])) throw UsageError(where + ": unknown flag \"" + w[i] + "\"");
        src.flags.insert(w[i]);
      }
    } else if (key == "trigger") {
      src.trigger = ParseVector(w, 1, where);
      if (w.size() == 7) {
        src.triggerCentre = ParseVector(w, 4, where);
        src.triggerCentreSet = true;
      } else if (w.size() != 4) {
        throw UsageError(where + ": expected \"trigger <sx> <sy> <sz> [<cx> <cy> <cz>]\"");
      }
    } else if (key == "drop") {
      src.drop = ParseVector(w, 1, where);
    } else if (key == "show" && w.size() == 2) {
      static const std::set<std::string> kinds = {"rocket", "lighthouse", "phone", "moai", "none"};
      if (!kinds.count(w[1])) throw UsageError(where + ": unknown show \"" + w[1] + "\"");
      src.show = w[1] == "none" ? "" : w[1];
    } else if (key == "fx") {
      auto kv = ParseKeyValues(w, 1, where);
      if (!kv.count("name")) throw UsageError(where + ": an fx line needs name=...");
      kv["@line"] = where;
      src.fx.push_back(kv);
    } else if (key == "part") {
      auto kv = ParseKeyValues(w, 1, where);
      if (!kv.count("type")) throw UsageError(where + ": a part line needs type=...");
      kv["@line"] = where;
      src.parts.push_back(kv);
    } else {
      throw UsageError(where + ": unknown line \"" + line + "\"");
    }
  }
  endLayer();
  if (src.layers.empty()) throw UsageError(file + ": no layers (a grid starts after a \"layer\" line)");
  if (src.flags.count("dropIsPoint") && !src.drop) throw UsageError(file + ": dropIsPoint needs a \"drop\" point");
  if (!src.blockSizeSet) src.blockSize = src.cell;
  if (!src.triggerCentreSet) src.triggerCentre = {0, src.trigger.y * 0.5f, 0};
  return src;
}

Json Vec(Vector3 v) { return Json::array({v.x, v.y, v.z}); }

/// Parts of one block slot: shown, kinematic, a trigger collider (resting, like a field brick)
/// and an inert Brick part so that demolished blocks settle again.
Json BlockComponents(const BuildingSource& src, const std::string& mesh) {
  Json comps = Json::array();
  comps.push_back({{"type", "MeshRenderer"}, {"mesh", mesh}, {"materials", Json::array({src.material})}});
  comps.push_back({{"type", "RigidBody"}, {"isKinematic", true}});
  comps.push_back({{"type", "BoxCollider"}, {"size", Vec({1, 1, 1})}, {"isTrigger", true}});
  comps.push_back({{"type", "Brick"}, {"isBuild", true}});
  return comps;
}

Json MaterialInline(const std::string& name, Vector3 rgb) {
  Json c = Json::array({rgb.x, rgb.y, rgb.z, 1.0f});
  return {{"name", name}, {"color", c}, {"colors", {{"_ColorDim", c}}}};
}

Json BuildTemplateJson(const BuildingSource& src) {
  // Grid extent over all layers, so the building stands centred on its site.
  size_t rows = 0, cols = 0;
  for (auto& layer : src.layers) {
    rows = std::max(rows, layer.size());
    for (auto& r : layer) cols = std::max(cols, r.size());
  }
  const float x0 = -0.5f * static_cast<float>(cols > 0 ? cols - 1 : 0) * src.cell.x;
  const float z0 = 0.5f * static_cast<float>(rows > 0 ? rows - 1 : 0) * src.cell.z;

  Json children = Json::array();
  int blockNo = 0;
  for (size_t l = 0; l < src.layers.size(); ++l) {
    const auto& layer = src.layers[l];
    const float y = (static_cast<float>(l) + 0.5f) * src.cell.y;
    for (size_t r = 0; r < layer.size(); ++r)
      for (size_t c = 0; c < layer[r].size(); ++c) {
        char ch = layer[r][c];
        if (IsEmptyCell(ch)) continue;
        std::string mesh = src.mesh;
        float turn = 0;
        Vector3 scale = src.blockSize, offset;
        if (auto it = src.keys.find(ch); it != src.keys.end()) {
          if (!it->second.mesh.empty()) mesh = it->second.mesh;
          turn = it->second.turn;
          if (it->second.scale) scale = *it->second.scale;
          offset = it->second.offset;
        }
        Json b = Json::object();
        b["name"] = "Block" + std::to_string(blockNo);
        b["id"] = "block" + std::to_string(blockNo);
        ++blockNo;
        b["layer"] = "BrickBuild";
        b["position"] =
            Vec(Vector3{x0 + static_cast<float>(c) * src.cell.x, y, z0 - static_cast<float>(r) * src.cell.z} + offset);
        b["rotation"] = Vec({0, turn, 0});
        b["scale"] = Vec(scale);
        b["components"] = BlockComponents(src, mesh);
        children.push_back(b);
      }
  }
  if (blockNo == 0) throw UsageError("the layers hold no block");

  // Non-block children start hidden, so Fill leaves them out of the slots.
  std::vector<std::string> fxIds;
  for (auto& kv : src.fx) {
    const std::string& where = kv.at("@line");
    std::string name = kv.at("name");
    Json o = Json::object();
    o["name"] = name;
    o["id"] = "fx_" + name;
    o["active"] = false;
    o["position"] = Vec(kv.count("pos") ? ParseTriple(kv.at("pos"), where) : Vector3{});
    o["rotation"] = Vec(kv.count("rot") ? ParseTriple(kv.at("rot"), where) : Vector3{});
    o["scale"] = Vec(kv.count("scale") ? ParseTriple(kv.at("scale"), where) : Vector3{1, 1, 1});
    Json comps = Json::array();
    Vector3 rgb = kv.count("color") ? ParseTriple(kv.at("color"), where) : Vector3{1, 1, 1};
    comps.push_back({{"type", "MeshRenderer"},
                     {"mesh", kv.count("mesh") ? kv.at("mesh") : "sphere"},
                     {"materials", Json::array({MaterialInline(name, rgb)})},
                     {"castShadows", false}});
    if (kv.count("burst")) {
      // burst=kind:count[:lifetime]
      std::string burstText = kv.at("burst");
      std::vector<std::string> parts;
      std::string cur;
      for (char ch : burstText) {
        if (ch == ':') {
          parts.push_back(cur);
          cur.clear();
        } else {
          cur += ch;
        }
      }
      parts.push_back(cur);
      Json pb = {{"type", "ParticleBurst"}, {"kind", parts[0]}, {"color", Json::array({rgb.x, rgb.y, rgb.z, 1.0f})}};
      if (parts.size() > 1) pb["count"] = ParseInt(parts[1], where);
      if (parts.size() > 2) pb["lifetime"] = ParseFloat(parts[2], where);
      comps.push_back(pb);
    }
    o["components"] = comps;
    children.push_back(o);
    fxIds.push_back(o["id"]);
  }
  if (src.drop) {
    children.push_back({{"name", "DropPoint"}, {"id", "dropPoint"}, {"active", false}, {"position", Vec(*src.drop)}});
  }

  Json comps = Json::array();
  comps.push_back({{"type", "BoxCollider"},
                   {"size", Vec(src.trigger)},
                   {"center", Vec(src.triggerCentre)},
                   {"isTrigger", true}});
  Json build = {{"type", "Build"}};
  for (const char* f : {"dropIsDown", "dropIsPoint", "isPhysics", "isVisibleMeshesMod", "isFx"})
    build[f] = src.flags.count(f) != 0;
  if (src.drop) build["pointDropBlock"] = {{"ref", "dropPoint"}};
  comps.push_back(build);
  for (auto& kv : src.parts) {
    Json p = Json::object();
    for (auto& [k, v] : kv) {
      if (k == "@line") continue;
      if (k == "enabled") {
        p["enabled"] = v == "true";
        continue;
      }
      Json parsed;
      try {
        parsed = Json::parse(v);
      } catch (const Json::exception&) {
        parsed = v;  // plain words are strings
      }
      p[k] = parsed;
    }
    comps.push_back(p);
  }
  if (!src.show.empty() || !fxIds.empty()) {
    Json anim = {{"type", "AnimationObject"},
                 {"isRocket", src.show == "rocket"},
                 {"isLighthouse", src.show == "lighthouse"},
                 {"isPhone", src.show == "phone"},
                 {"isMoai", src.show == "moai"}};
    Json fx = Json::array();
    for (auto& id : fxIds) fx.push_back({{"ref", id}});
    anim["fx"] = fx;
    // The landmark's animation controller is an Animator among the root's parts.
    for (auto& part : src.parts)
      if (part.at("type") == "Animator") anim["animator"] = {{"ref", "site"}};
    comps.push_back(anim);
  }

  Json root = Json::object();
  root["name"] = src.name;
  root["id"] = "site";
  root["position"] = Vec({0, 0, 0});
  root["components"] = comps;
  root["children"] = children;
  return root;
}

int CommandBuildTemplate(const std::vector<std::string>& args, const std::string& assetsRoot) {
  if (args.size() != 2) throw UsageError("usage: brickyard-edit build-template <source file> <template out>");
  const std::string& source = args[0];
  const std::string& out = args[1];
  BuildingSource src = ParseSource(source);
  Json root = BuildTemplateJson(src);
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
