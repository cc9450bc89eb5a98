/*
 * Turns the line-based text of a building into a JSON template in two stages. Parse reads the
 * lines one after another into a BuildingSource, and settles defaults that depend on other lines
 * only after the last one. TemplateJson then places the grid characters as block children and adds
 * the hidden children and the root's components. Settings of fx and part lines stay text between
 * the stages and carry their file and line under "@line", so that an fx value refused in the
 * second stage can still be located. Unusable input ends either stage with a BuildingSourceError.
 */
#include "game/building/BuildingSource.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "platform/core/JsonDepth.h"

using Json = nlohmann::json;

namespace {

std::vector<std::string> SplitWords(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> w;
  std::string s;
  while (in >> s) w.push_back(s);
  return w;
}

// The whole word must be used up, so "1.5m" fails although std::stof would read 1.5 from it.
// std::stof also accepts "inf" and "nan", which the finite check refuses. Its own exceptions for
// non-numbers and overflow are turned into the same located error.
float ParseFloat(const std::string& s, const std::string& where) {
  try {
    size_t used = 0;
    float v = std::stof(s, &used);
    if (used != s.size() || !std::isfinite(v)) throw std::invalid_argument(s);
    return v;
  } catch (const std::exception&) {
    throw BuildingSourceError(where + ": \"" + s + "\" is not a number");
  }
}

// Accepts whole numbers from 0 to 1000000, so the cast to int cannot lose anything. "2.5" fails
// because only one of its three characters is used.
int ParseInt(const std::string& s, const std::string& where) {
  try {
    size_t used = 0;
    long v = std::stol(s, &used);
    if (used != s.size() || v < 0 || v > 1000000) throw std::invalid_argument(s);
    return static_cast<int>(v);
  } catch (const std::exception&) {
    throw BuildingSourceError(where + ": \"" + s + "\" is not a count");
  }
}

// Checks only that three words follow `from`; what comes after them is the caller's concern, as on
// the trigger line, where they are the centre.
Vector3 ParseVector(const std::vector<std::string>& w, size_t from, const std::string& where) {
  if (w.size() < from + 3) throw BuildingSourceError(where + ": expected three numbers");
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
  // The last part has no comma behind it. "1,2," therefore gives three parts, the third empty, and
  // fails in ParseFloat instead of at the count.
  parts.push_back(cur);
  if (parts.size() != 3) throw BuildingSourceError(where + ": \"" + s + "\" should be three numbers x,y,z");
  return {ParseFloat(parts[0], where), ParseFloat(parts[1], where), ParseFloat(parts[2], where)};
}

// Splits each word at its first '=', so a value may itself contain '=' or be empty. A key given
// twice keeps the later value. Words were split at whitespace, so no value can contain a space.
std::map<std::string, std::string> ParseKeyValues(const std::vector<std::string>& w, size_t from,
                                                  const std::string& where) {
  std::map<std::string, std::string> kv;
  for (size_t i = from; i < w.size(); ++i) {
    auto eq = w[i].find('=');
    if (eq == std::string::npos || eq == 0)
      throw BuildingSourceError(where + ": expected key=value, got \"" + w[i] + "\"");
    kv[w[i].substr(0, eq)] = w[i].substr(eq + 1);
  }
  return kv;
}

// Each character is one grid column, a tab included. The key line uses the same test, so a
// character that means a gap can never be given a block kind.
bool IsEmptyCell(char c) {
  return c == '.' || c == ' ' || c == '\t';
}

}  // namespace

BuildingSource BuildingSource::Parse(std::string_view text, const std::string& file) {
  BuildingSource src;
  std::istringstream in{std::string(text)};
  std::string line;
  int lineNo = 0;
  bool inLayer = false;
  int repeat = 1;
  std::vector<std::string> grid;
  // Stores the open layer `repeat` times and closes it; does nothing when no layer is open. After
  // "layer x3" three equal grids are added, one above the other.
  auto endLayer = [&] {
    if (!inLayer) return;
    // Trailing empty rows do not count; a layer may still be all empty (a gap).
    while (!grid.empty() && std::all_of(grid.back().begin(), grid.back().end(), IsEmptyCell)) grid.pop_back();
    for (int i = 0; i < repeat; ++i) src.layers.push_back(grid);
    grid.clear();
    inLayer = false;
  };
  static const std::set<std::string> knownFlags = {"dropIsDown", "dropIsPoint", "isPhysics",
                                                   "isVisibleMeshesMod", "isFx"};
  while (std::getline(in, line)) {
    ++lineNo;
    // With CRLF line ends the '\r' would stay at the end of a grid row and count as a block
    // character.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string where = file + ":" + std::to_string(lineNo);
    std::vector<std::string> w = SplitWords(line);
    // Tested before the grid rows, so a comment inside a layer takes up no row. The "//" must be
    // at the very start: an indented one within a layer is read as block characters.
    if (line.rfind("//", 0) == 0) continue;  // comment
    // Once a layer is open, every line but a comment or another "layer" line is a row, so settings
    // have to stand before the first layer. The row is stored unsplit, because its leading spaces
    // are empty columns.
    if (inLayer && !(!w.empty() && w[0] == "layer")) {
      grid.push_back(line);  // a grid row, up to the next "layer" line (blank: an empty row)
      continue;
    }
    if (w.empty()) continue;
    const std::string& key = w[0];
    if (key == "layer") {
      // Has to run before `repeat` is reset, since the previous layer is stored with its own
      // count.
      endLayer();
      inLayer = true;
      repeat = 1;
      if (w.size() == 2) {
        if (w[1].size() < 2 || w[1][0] != 'x')
          throw BuildingSourceError(where + ": expected \"layer\" or \"layer x<count>\"");
        repeat = ParseInt(w[1].substr(1), where);
        // ParseInt lets 0 through, which would drop the layer without a message.
        if (repeat < 1) throw BuildingSourceError(where + ": a layer repeats at least once");
      } else if (w.size() > 2) {
        throw BuildingSourceError(where + ": expected \"layer\" or \"layer x<count>\"");
      }
    } else if (key == "name" && w.size() == 2) {
      src.name = w[1];
    } else if (key == "cell") {
      src.cell = ParseVector(w, 1, where);
      if (src.cell.x <= 0 || src.cell.y <= 0 || src.cell.z <= 0)
        throw BuildingSourceError(where + ": cell sizes must be > 0");
    } else if (key == "blockSize") {
      src.blockSize = ParseVector(w, 1, where);
      src.blockSizeSet = true;
    } else if (key == "mesh" && w.size() == 2) {
      src.mesh = w[1];
    } else if (key == "material" && w.size() == 2) {
      src.material = w[1];
    } else if (key == "key" && w.size() >= 2) {
      // The size is counted in bytes, so a character that takes several bytes in UTF-8 is refused;
      // the grid is read byte by byte as well.
      if (w[1].size() != 1 || IsEmptyCell(w[1][0]))
        throw BuildingSourceError(where + ": a key is one visible character");
      auto kv = ParseKeyValues(w, 2, where);
      BuildingSource::Key k;
      k.mesh = kv.count("mesh") ? kv["mesh"] : "";
      if (kv.count("turn")) k.turn = ParseFloat(kv["turn"], where);
      if (kv.count("scale")) k.scale = ParseTriple(kv["scale"], where);
      if (kv.count("offset")) k.offset = ParseTriple(kv["offset"], where);
      for (auto& [name, value] : kv)
        if (name != "mesh" && name != "turn" && name != "scale" && name != "offset")
          throw BuildingSourceError(where + ": unknown key setting \"" + name + "\"");
      // A second line for the same character replaces the first one entirely. A scale left out
      // stays unset here, because the blockSize it falls back to may come on a later line.
      src.keys[w[1][0]] = k;
    } else if (key == "flags") {
      for (size_t i = 1; i < w.size(); ++i) {
        if (!knownFlags.count(w[i])) throw BuildingSourceError(where + ": unknown flag \"" + w[i] + "\"");
        src.flags.insert(w[i]);
      }
    } else if (key == "trigger") {
      src.trigger = ParseVector(w, 1, where);
      // The count includes the word "trigger": 4 words give the size alone, 7 the size and the
      // centre.
      if (w.size() == 7) {
        src.triggerCentre = ParseVector(w, 4, where);
        src.triggerCentreSet = true;
      } else if (w.size() != 4) {
        throw BuildingSourceError(where + ": expected \"trigger <sx> <sy> <sz> [<cx> <cy> <cz>]\"");
      }
    } else if (key == "drop") {
      src.drop = ParseVector(w, 1, where);
    } else if (key == "show" && w.size() == 2) {
      static const std::set<std::string> kinds = {"rocket", "lighthouse", "phone", "moai", "none"};
      if (!kinds.count(w[1])) throw BuildingSourceError(where + ": unknown show \"" + w[1] + "\"");
      // "none" is stored as empty text, which BuildTemplateJson takes as no show, and so also
      // cancels an earlier show line.
      src.show = w[1] == "none" ? "" : w[1];
    } else if (key == "fx") {
      auto kv = ParseKeyValues(w, 1, where);
      if (!kv.count("name")) throw BuildingSourceError(where + ": an fx line needs name=...");
      // Set after the key=value words are read, so it replaces an "@line" written in the source.
      kv["@line"] = where;
      src.fx.push_back(kv);
    } else if (key == "part") {
      auto kv = ParseKeyValues(w, 1, where);
      if (!kv.count("type")) throw BuildingSourceError(where + ": a part line needs type=...");
      kv["@line"] = where;
      src.parts.push_back(kv);
    } else {
      // Known words with a wrong number of values end here too: "name Old Mill" has three words
      // and does not match the name case.
      throw BuildingSourceError(where + ": unknown line \"" + line + "\"");
    }
  }
  // No "layer" line follows the last layer, so it is stored here.
  endLayer();
  if (src.layers.empty())
    throw BuildingSourceError(file + ": no layers (a grid starts after a \"layer\" line)");
  // Checked after the last line because the flags and the drop point may come in either order.
  if (src.flags.count("dropIsPoint") && !src.drop)
    throw BuildingSourceError(file + ": dropIsPoint needs a \"drop\" point");
  // Without a blockSize line blocks fill their cells: a cell of 1 0.5 1 gives blocks of that same
  // scale.
  if (!src.blockSizeSet) src.blockSize = src.cell;
  // Puts the bottom of the trigger box at height 0: a trigger of 6 4 6 is centred at (0, 2, 0).
  if (!src.triggerCentreSet) src.triggerCentre = {0, src.trigger.y * 0.5f, 0};
  return src;
}

namespace {

Json Vec(Vector3 v) {
  return Json::array({v.x, v.y, v.z});
}

/// Parts of one block slot: shown, kinematic, a trigger collider (resting, like a field brick)
/// and an inert Brick part so that demolished blocks settle again.
Json BlockComponents(const BuildingSource& src, const std::string& mesh) {
  Json comps = Json::array();
  comps.push_back({{"type", "MeshRenderer"}, {"mesh", mesh}, {"materials", Json::array({src.material})}});
  // Build's MakeLoose clears this flag and the collider's isTrigger when the site is demolished.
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
  // One extent serves all layers, so equal columns and rows stand above each other even if a layer
  // is smaller. Trailing dots or spaces in a row do widen the grid, while trailing empty rows were
  // removed by Parse.
  for (auto& layer : src.layers) {
    rows = std::max(rows, layer.size());
    for (auto& r : layer) cols = std::max(cols, r.size());
  }
  // Centre of the first column: 4 columns spaced 1 apart start at -1.5 and end at 1.5. The test
  // for 0 keeps the unsigned subtraction from wrapping round.
  const float x0 = -0.5f * static_cast<float>(cols > 0 ? cols - 1 : 0) * src.cell.x;
  // The first row is the farthest: 3 rows spaced 2 apart lie at z = 2, 0 and -2.
  const float z0 = 0.5f * static_cast<float>(rows > 0 ? rows - 1 : 0) * src.cell.z;

  Json children = Json::array();
  int blockNo = 0;
  // Fill sorts by height but keeps hierarchy order at equal height, so within a level this nesting
  // sets the order in which slots are filled: far row first, each row from low x to high x.
  for (size_t l = 0; l < src.layers.size(); ++l) {
    const auto& layer = src.layers[l];
    // Half a cell up, so the lowest layer rests on height 0: with a cell height of 0.5, layer 0 is
    // centred at 0.25 and layer 2 at 1.25. An empty layer still raises those above it.
    const float y = (static_cast<float>(l) + 0.5f) * src.cell.y;
    for (size_t r = 0; r < layer.size(); ++r)
      for (size_t c = 0; c < layer[r].size(); ++c) {
        char ch = layer[r][c];
        if (IsEmptyCell(ch)) continue;
        std::string mesh = src.mesh;
        float turn = 0;
        Vector3 scale = src.blockSize, offset;
        // A character without a key line is still a block, with the source's mesh and block size
        // and no turn.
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
            Vec(Vector3{x0 + static_cast<float>(c) * src.cell.x, y, z0 - static_cast<float>(r) * src.cell.z} +
                offset);
        b["rotation"] = Vec({0, turn, 0});
        b["scale"] = Vec(scale);
        b["components"] = BlockComponents(src, mesh);
        children.push_back(b);
      }
  }
  // Parse accepts layers made only of gaps, so this case first shows up here.
  if (blockNo == 0) throw BuildingSourceError("the layers hold no block");

  // Non-block children start hidden, so Fill leaves them out of the slots.
  std::vector<std::string> fxIds;
  for (auto& kv : src.fx) {
    // Parse makes sure that both entries exist. In a BuildingSource filled in by hand, a missing
    // one makes at() throw std::out_of_range instead.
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
    // Colours both the material and the burst; white when the line names none.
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
      Json pb = {
          {"type", "ParticleBurst"}, {"kind", parts[0]}, {"color", Json::array({rgb.x, rgb.y, rgb.z, 1.0f})}};
      // "sparks:40:1.5" gives the kind sparks, a count of 40 and a lifetime of 1.5. A part left
      // out writes no field at all.
      if (parts.size() > 1) pb["count"] = ParseInt(parts[1], where);
      if (parts.size() > 2) pb["lifetime"] = ParseFloat(parts[2], where);
      comps.push_back(pb);
    }
    o["components"] = comps;
    children.push_back(o);
    fxIds.push_back(o["id"]);
  }
  if (src.drop) {
    children.push_back(
        {{"name", "DropPoint"}, {"id", "dropPoint"}, {"active", false}, {"position", Vec(*src.drop)}});
  }

  Json comps = Json::array();
  comps.push_back({{"type", "BoxCollider"},
                   {"size", Vec(src.trigger)},
                   {"center", Vec(src.triggerCentre)},
                   {"isTrigger", true}});
  Json build = {{"type", "Build"}};
  for (const char* f : {"dropIsDown", "dropIsPoint", "isPhysics", "isVisibleMeshesMod", "isFx"})
    build[f] = src.flags.count(f) != 0;
  // The ref has to match the id of the DropPoint child above.
  if (src.drop) build["pointDropBlock"] = {{"ref", "dropPoint"}};
  comps.push_back(build);
  for (auto& kv : src.parts) {
    Json p = Json::object();
    for (auto& [k, v] : kv) {
      // Bookkeeping for error messages, not a setting of the component.
      if (k == "@line") continue;
      if (k == "enabled") {
        // Only the exact word "true" enables the part; any other value disables it.
        p["enabled"] = v == "true";
        continue;
      }
      Json parsed = v;  // plain words (and text nested too deeply to be a value) are strings
      if (!JsonDepth::TooDeep(v)) {
        try {
          // Turns "3" into a number, "true" into a boolean and "[1,2,3]" into an array. Text that
          // is to stay a string although it looks like a number needs its own quotes in the
          // source.
          parsed = Json::parse(v);
        } catch (const Json::exception&) {
        }
      }
      p[k] = parsed;
    }
    comps.push_back(p);
  }
  // Effects need this component even without a show; the four landmark flags are then all false.
  // Its fx list keeps the order of the fx lines.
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
  // The animator's ref above uses this id, so both must change together.
  root["id"] = "site";
  root["position"] = Vec({0, 0, 0});
  root["components"] = comps;
  root["children"] = children;
  return root;
}

}  // namespace

Json BuildingSource::TemplateJson() const {
  return BuildTemplateJson(*this);
}
