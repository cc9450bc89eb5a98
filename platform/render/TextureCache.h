#pragma once
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/render/GlTexture.h"

/// Image files (PNG, JPEG, ...) loaded once through stb_image as premultiplied textures.
class TextureCache {
 public:
  /// Texture for `path`, or null when it cannot be read (remembered, so a missing file is tried once).
  const GlTexture* Get(const std::string& path);
  /// Relative paths are looked up under this folder first.
  std::string baseDirectory;

 private:
  std::unordered_map<std::string, std::unique_ptr<GlTexture>> textures;
};
