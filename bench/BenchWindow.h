// The one hidden window of a render benchmark: SDL's offscreen driver where there is no display,
// no vsync, no sound. BRICKYARD_BENCH_MSAA=N sets the multisampling (default 4, as the game plays).
#pragma once

#include <cstdlib>
#include <memory>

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
    std::unique_ptr<GameWindow> w = GameWindow::Open(o);
    if (w) w->Scene().SetPresenter(&presenter);
    return w;
  }();
  return window.get();
}
