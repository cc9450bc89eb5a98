#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <optional>
#include <string>

#include "platform/render/AudioPlayer.h"
#include "platform/render/RenderQuality.h"
#include "platform/render/Renderer.h"
#include "platform/scene/DrawList.h"
#include "platform/scene/RawInputListener.h"
#include "platform/scene/SceneRenderer.h"
#include "platform/scene/ScreenInputRouter.h"

struct SDL_Window;
class Engine;

struct WindowOptions {
  std::string title = "Brickyard";
  int width = 540, height = 960;  ///< window size [points]; portrait like a phone
  bool resizable = true;
  bool highDpi = true;
  bool vsync = true;
  bool fullscreen = false;
  bool hidden = false;                         ///< no visible window (tests, screenshots)
  bool audio = true;                           ///< open a sound device
  int msaaSamples = RenderQuality::kAutoMsaa;  ///< 0, 2, 4, 8; auto: 4, none on a software renderer
  std::optional<RenderQuality> quality;        ///< set: these settings whatever the renderer (benchmarks)
  std::string screenshotDirectory = "screenshots";  ///< where F12 writes
};

/// Numbers the F3 overlay shows besides the renderer's own.
struct OverlayCounters {
  int bodies = 0;
  int agents = 0;
};

/// The game window: SDL window, OpenGL 3.3 core context, renderer, sound, and the window keys:
/// F11 fullscreen, F3 frame statistics, F12 screenshot, M mute, Esc or P pause.
/// It pauses by itself while minimised or unfocused. A game loop:
///   auto window = GameWindow::Open(WindowOptions{});
///   while (window->PollEvents(engine)) {
///     if (!window->Paused()) engine.Frame(dt);
///     window->RenderScene(engine);
///   }
class GameWindow {
 public:
  /// Opens the window; null (with a reason in `error`) when no GL 3.3 context can be made.
  static std::unique_ptr<GameWindow> Open(const WindowOptions& options, std::string* error = nullptr);
  ~GameWindow();
  GameWindow(const GameWindow&) = delete;
  GameWindow& operator=(const GameWindow&) = delete;

  /// Handles every pending event and passes pointer and key events to `listener` (may be null).
  /// Returns false once the window has been asked to close.
  bool PollEvents(RawInputListener* listener = nullptr);
  /// The same, feeding pointers and keys into the engine's input feed (and ad controls).
  bool PollEvents(Engine& engine);
  /// Keeps the window open after a close request (for a "really quit?" prompt).
  void CancelQuit() { quit = false; }
  /// Draws `list` with the window's overlays added, then shows the frame.
  void Render(DrawList& list);
  /// Draws the running scene (with the presenter's sounds and the F3 counters), then shows the frame.
  void RenderScene(Engine& engine);
  /// Writes the last shown frame as PNG; false on failure.
  bool SaveScreenshot(const std::string& path);

  /// True while the player paused, or the window is minimised or has lost focus.
  bool Paused() const { return userPaused || minimised || unfocused; }
  bool UserPaused() const { return userPaused; }
  void SetUserPaused(bool paused) { userPaused = paused; }
  bool StatsVisible() const { return showStats; }
  void SetStatsVisible(bool visible) { showStats = visible; }
  void SetFullscreen(bool fullscreen);
  void SetCounters(const OverlayCounters& counters) { overlay = counters; }
  glm::ivec2 DrawableSize() const;
  AudioPlayer& Audio() { return audio; }
  Renderer& GetRenderer() { return *renderer; }
  /// The settings chosen for this window's GL renderer, and its name.
  const RenderQuality& Quality() const { return quality; }
  const std::string& GlRendererName() const { return glRendererName; }
  SceneRenderer& Scene() { return scene; }
  /// Seconds since the window opened [s].
  double Time() const;

 private:
  GameWindow() = default;
  void HandleKey(const std::string& key, bool repeat);
  void AddOverlays(DrawList& list) const;

  WindowOptions options;
  RenderQuality quality;
  std::string glRendererName;
  SDL_Window* window = nullptr;
  void* context = nullptr;
  std::unique_ptr<Renderer> renderer = std::make_unique<Renderer>();
  AudioPlayer audio;
  SceneRenderer scene;
  std::vector<SoundEffect> sounds;
  ScreenInputRouter router;
  DrawList sceneList;
  bool userPaused = false, minimised = false, unfocused = false, showStats = false, fullscreen = false;
  bool quit = false;
  bool resumeRequested = false;  ///< a tap on the pause screen; resume after this poll
  bool swallowPress = false;     ///< the rest of that press (moves, release) stays away from the game
  OverlayCounters overlay;
  uint64_t startCounter = 0, lastFrameCounter = 0;
  double frameMs = 0.0;
  std::string lastScreenshot;
  double screenshotNoticeUntil = 0.0;
};
