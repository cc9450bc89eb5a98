#pragma once
#include <nlohmann/json.hpp>
#include <string>

class Engine;
class GameObject;
class Template;
class Transform;

/// Reads and writes the scene-file format (docs/SCENE_FORMAT.md): objects with their hierarchy,
/// transforms, tags, layers, active flags and parts with their declared fields, and references
/// between objects of the same file. Errors throw SceneFileError naming the file and JSON path.
class SceneFile {
 public:
  /// Creates every object of a scene document {"name", "settings", "objects"} (inside a batch:
  /// the caller ends the batch to wake them).
  static void Load(Engine& engine, const nlohmann::json& scene, const std::string& file);
  /// Creates the object tree of a template under `parent` (template placement kept local).
  static GameObject* Instantiate(Engine& engine, const Template& tpl, Transform* parent);
  /// The whole running scene. With worldPose every object also carries "worldPosition" and
  /// "worldRotation" (read back as comments: ignored on load).
  static nlohmann::json Save(const Engine& engine, bool worldPose);
  /// One object tree as a template document (references inside the tree are kept).
  static nlohmann::json SaveTree(const GameObject& root);
};
