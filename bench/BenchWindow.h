// The one hidden window of a render benchmark: SDL's offscreen driver where there is no display,
// no vsync, no sound. The settings are the game's own for the renderer found (RenderQuality);
// BRICKYARD_BENCH_MSAA=N sets the multisampling, BRICKYARD_BENCH_QUALITY=full the settings a GPU gets
// whatever the renderer (to compare a software renderer's cheaper settings side by side), and
// BRICKYARD_BENCH_SHADOW=N a software renderer's settings with an N x N shadow map.
#pragma once

#include <cstdlib>
#include <memory>
#include <string>

#include "game/presentation/GamePresenter.h"
#include "platform/render/GameWindow.h"

/// The window draws scenes as the game does.
inline GameWindow* BenchWindow() {
  static GamePresenter presenter;
  static std::unique_ptr<GameWindow> window = [] {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    WindowOptions o;
    o.hidden = true;
    o.audio = false;
    o.vsync = false;
    if (const char* samples = std::getenv("BRICKYARD_BENCH_MSAA")) o.msaaSamples = std::atoi(samples);
    if (const char* quality = std::getenv("BRICKYARD_BENCH_QUALITY");
        quality && std::string(quality) == "full")
      o.quality = RenderQuality{};
    if (const char* shadow =
            std::getenv("BRICKYARD_BENCH_SHADOW")) {  // a software renderer's settings, this shadow map
      o.quality = RenderQuality::For("llvmpipe", o.msaaSamples);
      o.quality->shadowMapSize = std::atoi(shadow);
    }
    std::unique_ptr<GameWindow> w = GameWindow::Open(o);
    if (w) w->Scene().SetPresenter(&presenter);
    return w;
  }();
  return window.get();
}
