/*
 * Turns asset paths into shared objects. A path is first looked up in the cache exactly as
 * written; on a miss its file is resolved against root, read, parsed and built, and only then
 * stored. An error thrown on the way leaves the cache as it was, so the next call tries the file
 * again. Entries are stored without their type, so a path must be asked for as the type it was
 * stored with.
 */
#include "platform/core/AssetDatabase.h"

#include <cstdlib>

#include "platform/core/FileReader.h"
#include "platform/core/JsonDepth.h"
#include "platform/core/Reflection.h"

AssetDatabase::AssetDatabase() {
  const char* env = std::getenv("BRICKYARD_ASSETS");
  // A variable that is set but empty counts as unset.
  root = env && *env ? env : "assets";
}

std::string AssetDatabase::Resolve(const std::string& path) const {
  if (!path.empty() && path[0] == '/') return path;
  return root + "/" + path;
}

Json AssetDatabase::ReadJson(const std::string& path) const {
  std::string file = Resolve(path);
  std::string text;
  if (std::error_code e = FileReader::Read(file, text))
    throw SceneFileError(file, "", "cannot read file: " + e.message());
  return ParseJson(text, file);
}

Json AssetDatabase::ParseJson(std::string_view text, const std::string& file) {
  // Depth is checked on the raw text, before the parser starts to nest.
  if (JsonDepth::TooDeep(text)) throw SceneFileError(file, "", JsonDepth::Problem());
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
  // The codec can return with m still null, and the next line dereferences it.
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
