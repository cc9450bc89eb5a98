#include "platform/core/AssetDatabase.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/core/Reflection.h"

AssetDatabase::AssetDatabase() {
  const char* env = std::getenv("BRICKYARD_ASSETS");
  root = env && *env ? env : "assets";
}

std::string AssetDatabase::Resolve(const std::string& path) const {
  if (!path.empty() && path[0] == '/') return path;
  return root + "/" + path;
}

Json AssetDatabase::ReadJson(const std::string& path) const {
  std::string file = Resolve(path);
  std::ifstream in(file, std::ios::binary);
  if (!in) throw SceneFileError(file, "", "cannot open file");
  std::stringstream ss;
  ss << in.rdbuf();
  return ParseJson(ss.str(), file);
}

Json AssetDatabase::ParseJson(std::string_view text, const std::string& file) {
  try {
    return Json::parse(text);
  } catch (const Json::exception& e) {
    // Not only parse_error: a number too large for a double ("1e400") is an out_of_range.
    throw SceneFileError(file, "", std::string("not valid JSON (") + e.what() + ")");
  }
}

std::shared_ptr<Material> AssetDatabase::LoadMaterial(const std::string& path) {
  auto it = cache.find(path);
  if (it != cache.end()) return std::static_pointer_cast<Material>(it->second);
  Json j = ReadJson(path);
  LoadContext ctx;
  ctx.file = Resolve(path);
  ctx.assets = this;
  std::shared_ptr<Material> m;
  FieldCodec<std::shared_ptr<Material>>::Load(m, j, ctx);
  if (!m) ctx.Fail("expected a material object");
  m->assetPath = path;
  cache[path] = m;
  return m;
}

std::shared_ptr<Template> AssetDatabase::LoadTemplate(const std::string& path) {
  auto it = cache.find(path);
  if (it != cache.end()) return std::static_pointer_cast<Template>(it->second);
  Json j = ReadJson(path);
  if (!j.is_object()) throw SceneFileError(Resolve(path), "", "a template file holds one object");
  auto t = Template::FromJson(std::move(j), path);
  cache[path] = t;
  return t;
}
