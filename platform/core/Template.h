#pragma once
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/core/Quaternion.h"

/// A scene-object template: one object tree in the scene-file format, instantiated with
/// Engine::Instantiate (bricks, build sites and effects are made this way).
class Template {
 public:
  std::string path;     ///< asset path it was loaded from (written when a field refers to it)
  nlohmann::json root;  ///< the root object, in the scene-file object format

  /// The root object's own rotation (identity when it has none).
  Quaternion Rotation() const {
    if (root.is_object() && root.contains("rotation") && root["rotation"].is_array() &&
        root["rotation"].size() == 3) {
      auto& r = root["rotation"];
      if (r[0].is_number() && r[1].is_number() && r[2].is_number())
        return Quaternion::Euler(r[0].get<float>(), r[1].get<float>(), r[2].get<float>());
    }
    return Quaternion::Identity();
  }

  static std::shared_ptr<Template> FromJson(nlohmann::json rootObject, std::string path = "") {
    auto t = std::make_shared<Template>();
    t->root = std::move(rootObject);
    t->path = std::move(path);
    return t;
  }
};
