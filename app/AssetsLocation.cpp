#include "app/AssetsLocation.h"

#include <cstdlib>
#include <filesystem>

#ifndef BRICKYARD_ASSETS_DIR
#define BRICKYARD_ASSETS_DIR "assets"
#endif

std::string FindAssetsDir() {
  if (const char* env = std::getenv("BRICKYARD_ASSETS"); env && *env) return env;
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const fs::path installed = exe.parent_path().parent_path() / "share" / "games" / "brickyard";
    // The arena scene marks a complete copy; a stray empty folder does not count.
    if (fs::is_regular_file(installed / "scenes" / "Level1.scene.json", ec)) return installed.string();
  }
  return BRICKYARD_ASSETS_DIR;
}
