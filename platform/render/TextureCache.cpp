/*
 * Loads an image file on its first request and hands out the same texture from then on, without
 * eviction.
 */
#include "platform/render/TextureCache.h"

#include <stb_image.h>

#include <filesystem>

#include "platform/core/FileReader.h"

const GlTexture* TextureCache::Get(const std::string& path) {
  auto it = textures.find(path);
  if (it != textures.end()) return it->second.get();
  // The empty slot is stored before loading, so the early returns below leave a null that later
  // calls find.
  std::unique_ptr<GlTexture>& slot = textures[path];
  std::filesystem::path file(path);
  if (file.is_relative() && !baseDirectory.empty()) {
    std::error_code ec;
    std::filesystem::path candidate = std::filesystem::path(baseDirectory) / file;
    // Otherwise the path is tried as given, relative to the working directory.
    if (std::filesystem::exists(candidate, ec)) file = candidate;
  }
  int w = 0, h = 0, channels = 0;
  std::string bytes;
  if (FileReader::Read(file.string(), bytes)) return nullptr;
  // The 4 forces RGBA whatever the file holds.
  unsigned char* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                                static_cast<int>(bytes.size()), &w, &h, &channels, 4);
  if (!pixels) return nullptr;
  slot = std::make_unique<GlTexture>();
  slot->Upload(w, h, pixels, true);
  stbi_image_free(pixels);
  return slot.get();
}
