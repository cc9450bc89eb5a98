#pragma once
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Vector3.h"

/// A line of a building source that cannot be used; the text names the file and line.
struct BuildingSourceError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

/// A building source: a few settings and one text grid per height layer (see docs/BUILDINGS.md).
struct BuildingSource {
  std::string name = "Building";
  Vector3 cell{1, 1, 1};       ///< grid spacing x, layer height, z [units]
  Vector3 blockSize{1, 1, 1};  ///< scale of a block object [units]
  bool blockSizeSet = false;
  std::string mesh = "brick";
  std::string material = "materials/build_block.mat.json";
  struct Key {
    std::string mesh;
    float turn = 0;  ///< about y [degrees]
    std::optional<Vector3> scale;
    Vector3 offset;  ///< from the cell centre [units]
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

  /// Reads the text format of docs/BUILDINGS.md (`file` names it in errors). Throws
  /// BuildingSourceError on the first line that cannot be used.
  static BuildingSource Parse(std::string_view text, const std::string& file);
  /// The building template: one block slot per character of the grids (bottom layer first, centred
  /// on the site), the hidden effect objects, the drop point, the trigger and the parts. Its slots
  /// are not yet in Fill's order. Throws BuildingSourceError when the layers hold no block.
  nlohmann::json TemplateJson() const;
};
