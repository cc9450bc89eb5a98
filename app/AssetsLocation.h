#pragma once
#include <string>

/// The assets folder the executables read: $BRICKYARD_ASSETS when set; else the installed copy in
/// ../share/games/brickyard beside the running executable's folder (`cmake --install`, the Debian
/// package); else the source tree's assets/ the build was configured from.
std::string FindAssetsDir();
