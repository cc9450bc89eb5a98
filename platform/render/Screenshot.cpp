/*
 * Encodes RGBA pixels as a PNG file and finds unused numbered names for such files. The whole
 * image is encoded in memory first, so a failed encoding never reaches the target path.
 */
#include "platform/render/Screenshot.h"

#include <stb_image_write.h>

#include <cstdio>
#include <filesystem>

#include "platform/storage/AtomicFile.h"

bool Screenshot::WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
  // A larger buffer is accepted and its extra bytes are ignored.
  if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
    return false;
  std::error_code ec;
  std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  std::string png;
  auto append = [](void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
  };
  if (stbi_write_png_to_func(append, &png, width, height, 4, rgba.data(), width * 4) == 0) return false;
  // An empty result from Write means success.
  return AtomicFile::Write(path, png, AtomicFile::kShared).empty();
}

std::string Screenshot::NextFileName(const std::string& directory) {
  std::filesystem::path dir =
      directory.empty() ? std::filesystem::path(".") : std::filesystem::path(directory);
  // Takes the lowest free number, so gaps left by deleted files are filled again; 12 is written as
  // 0012.
  for (int i = 1; i < 100000; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "brickyard-%04d.png", i);
    std::error_code ec;
    // An error while checking also yields false, so that name is returned as if it were free.
    if (!std::filesystem::exists(dir / name, ec)) return (dir / name).string();
  }
  return (dir / "brickyard-overflow.png").string();
}
