/*
 * Maps layer names to numbers 0 to 31 and builds bit masks from them. Load parses a document into
 * a fresh table, names first because the navigation lists are resolved against them, and replaces
 * this table once everything has passed.
 */
#include "platform/core/LayerTable.h"

#include <nlohmann/json.hpp>

LayerTable::LayerTable() {
  names[0] = "Default";
}

int LayerTable::NameToLayer(const std::string& name) const {
  // Unnamed slots hold empty strings, so an empty name would otherwise match the first of them.
  if (name.empty()) return -1;
  for (size_t i = 0; i < names.size(); ++i)
    if (name == names[i]) return static_cast<int>(i);
  return -1;
}

std::string LayerTable::LayerToName(int layer) const {
  if (layer < 0 || layer >= 32) return {};
  return names[static_cast<size_t>(layer)];
}

uint32_t LayerTable::GetMask(std::initializer_list<const char*> list) const {
  uint32_t mask = 0;
  for (const char* n : list) {
    int l = NameToLayer(n);
    if (l >= 0) mask |= 1u << l;
  }
  return mask;
}

void LayerTable::SetName(int layer, const std::string& name) {
  if (layer >= 0 && layer < 32) names[static_cast<size_t>(layer)] = name;
}

bool LayerTable::Load(const nlohmann::json& doc, std::string& error) {
  LayerTable next;
  // The constructor's "Default" would make slot 0 look taken. Once cleared, the document may name
  // layer 0 itself, and a document that doesn't leaves it unnamed.
  next.names[0].clear();
  if (!doc.is_object() || !doc.contains("names") || !doc["names"].is_object()) {
    error = "a layer table needs \"names\": {\"Name\": number, ...}";
    return false;
  }
  for (auto it = doc["names"].begin(); it != doc["names"].end(); ++it) {
    const int n = it.value().is_number_integer() ? it.value().get<int>() : -1;
    // The range test comes before the lookup, which would otherwise index out of bounds. A filled
    // slot means two names share a number: {"A": 3, "B": 3} fails on "B".
    if (it.key().empty() || n < 0 || n > 31 || !next.names[static_cast<size_t>(n)].empty()) {
      error = "layer \"" + it.key() + "\" needs a number 0 to 31 of its own";
      return false;
    }
    next.names[static_cast<size_t>(n)] = it.key();
  }
  // A list of layer names as a mask; every name must be in the table.
  auto maskOf = [&next, &error](const nlohmann::json& list, const std::string& key, uint32_t& mask) {
    mask = 0;
    // A missing list is valid and leaves the mask at 0.
    if (!list.contains(key)) return true;
    if (!list[key].is_array()) {
      error = "\"navigation." + key + "\" must be a list of layer names";
      return false;
    }
    for (const auto& v : list[key]) {
      const int n = v.is_string() ? next.NameToLayer(v.get<std::string>()) : -1;
      if (n < 0) {
        error = "unknown layer " + v.dump() + " in \"navigation." + key + "\"";
        return false;
      }
      mask |= 1u << n;
    }
    return true;
  };
  if (doc.contains("navigation")) {
    const auto& nav = doc["navigation"];
    if (!nav.is_object()) {
      error = "\"navigation\" must be an object";
      return false;
    }
    if (!maskOf(nav, "walkable", next.navigationWalkable) || !maskOf(nav, "ignored", next.navigationIgnored))
      return false;
  }
  *this = next;
  return true;
}
