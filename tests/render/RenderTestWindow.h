#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/GameWindow.h"

/// One hidden window per test process. Without a display it uses SDL's offscreen driver; when no
/// GL 3.3 context can be made at all, tests that need one skip.
class RenderTestWindow {
 public:
  static GameWindow* Get() {
    static std::string reason;
    static std::unique_ptr<GameWindow> window = [] {
      if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
      setenv("SDL_AUDIODRIVER", "dummy", 0);
      WindowOptions o;
      o.hidden = true;
      o.audio = false;
      o.vsync = false;
      o.width = 540;
      o.height = 960;
      return GameWindow::Open(o, &reason);
    }();
    if (!window) lastReason = reason;
    return window.get();
  }
  static inline std::string lastReason;
};

/// Reads back the last frame.
struct Frame {
  std::vector<uint8_t> rgba;
  int width = 0, height = 0;

  glm::vec3 At(int x, int y) const {
    size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    return glm::vec3(rgba[i], rgba[i + 1], rgba[i + 2]) / 255.0f;
  }
  /// Share of pixels within `tolerance` (per channel) of `color`.
  double Share(const glm::vec3& color, float tolerance) const {
    size_t hits = 0, n = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (size_t i = 0; i < n; ++i) {
      glm::vec3 c = glm::vec3(rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2]) / 255.0f;
      glm::vec3 d = glm::abs(c - color);
      if (d.r <= tolerance && d.g <= tolerance && d.b <= tolerance) ++hits;
    }
    return n ? static_cast<double>(hits) / static_cast<double>(n) : 0.0;
  }
};

/// Where tests leave their pictures: $BRICKYARD_SHOTS or the test temp folder.
inline std::string ShotPath(const std::string& name) {
  const char* dir = std::getenv("BRICKYARD_SHOTS");
  return (dir ? std::string(dir) + "/" : ::testing::TempDir()) + name;
}

#define REQUIRE_WINDOW(w)                  \
  GameWindow* w = RenderTestWindow::Get(); \
  if (!w) GTEST_SKIP() << "no OpenGL 3.3 context: " << RenderTestWindow::lastReason
