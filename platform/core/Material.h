#pragma once
#include <map>
#include <memory>
#include <string>

#include "platform/core/Color.h"
#include "platform/core/Recycler.h"

/// A rendering material: a main colour plus named colour properties (the toon shader reads
/// "_ColorDim" for the shaded side). Shared between renderers unless copied.
class Material {
 public:
  std::string name;
  Color color = Color::White();
  /// Named colour properties, e.g. "_ColorDim"; in recycled blocks, as play writes new ones (a
  /// shared material's first dim colour).
  std::map<std::string, Color, std::less<>, RecyclingAllocator<std::pair<const std::string, Color>>> colors;
  std::string assetPath;  ///< file it was loaded from; empty for runtime materials

  Color GetColor(const std::string& property) const {
    auto it = colors.find(property);
    return it == colors.end() ? Color::Black() : it->second;
  }
  void SetColor(const std::string& property, Color value) { colors[property] = value; }
  bool HasColor(const std::string& property) const { return colors.count(property) != 0; }

  static std::shared_ptr<Material> Create(const std::string& name, Color color) {
    auto m = std::make_shared<Material>();
    m->name = name;
    m->color = color;
    return m;
  }
};
