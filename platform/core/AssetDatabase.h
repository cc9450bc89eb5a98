#pragma once
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

class Material;
class Template;

/// Loads and caches asset files (materials, templates, data records) by path relative to the
/// assets folder. Every loaded asset is shared: two fields naming one file get one object.
class AssetDatabase {
 public:
  /// Assets folder; default from $BRICKYARD_ASSETS, else "assets".
  std::string root;

  AssetDatabase();
  /// Absolute or root-relative path to a file on disk.
  std::string Resolve(const std::string& path) const;
  /// Parses a JSON file; throws SceneFileError naming the file on failure.
  nlohmann::json ReadJson(const std::string& path) const;
  /// Parses JSON text that came from `file` (named in the error); throws SceneFileError when it is
  /// not JSON.
  static nlohmann::json ParseJson(std::string_view text, const std::string& file);

  std::shared_ptr<Material> LoadMaterial(const std::string& path);
  std::shared_ptr<Template> LoadTemplate(const std::string& path);
  /// Generic record asset (type with a static Describe); see Reflection.h.
  template <class T>
  std::shared_ptr<T> Load(const std::string& path);
  /// A record asset read from an already parsed document as Load reads its file (`path` names it
  /// in errors); not cached.
  template <class T>
  std::shared_ptr<T> Read(const nlohmann::json& document, const std::string& path);

  /// Adds an asset made in code under a path, so fields naming that path find it.
  void Put(const std::string& path, std::shared_ptr<void> asset) { cache[path] = std::move(asset); }

 private:
  std::map<std::string, std::shared_ptr<void>> cache;
};
