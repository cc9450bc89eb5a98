/*
 * Runs one SDL window with its GL context, sound and input. A pass of the game loop first polls
 * events, which updates the pause, focus and quit flags and sends input on. RenderScene then
 * builds the draw list, plays the frame's sounds and hands over to Render, which adds the
 * overlays, draws and swaps. The engine's PollEvents wraps the listener version to keep presses on
 * controls and on the pause screen away from the game. Pointer positions travel in drawable pixels
 * and are divided by the canvas scale only for hit tests on controls.
 */
#include "platform/render/GameWindow.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/navigation/NavigationSystem.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Screenshot.h"

namespace {

/// SDL's video subsystem is shared by every window of the process.
int gVideoUsers = 0;

}  // namespace

// A failure past the counter returns null and drops the half-built window, whose destructor undoes
// whatever exists by then. The reason is copied into a string first, before that cleanup can
// change SDL's error text.
std::unique_ptr<GameWindow> GameWindow::Open(const WindowOptions& options, std::string* error) {
  auto fail = [error](const std::string& why) -> std::unique_ptr<GameWindow> {
    if (error) *error = why;
    return nullptr;
  };
  if (gVideoUsers == 0 && SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    return fail(std::string("SDL video: ") + SDL_GetError());
  }
  // Counted only after SDL has started, because the destructor takes one off for each GameWindow
  // and none exists on the path above.
  ++gVideoUsers;
  std::unique_ptr<GameWindow> w(new GameWindow());
  w->options = options;
#ifdef __EMSCRIPTEN__
  // WebGL 2 is OpenGL ES 3.0; the shaders are adapted when they are compiled (GlProgram).
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
#else
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
#endif
  // GL attributes apply to windows and contexts created afterwards, so they all have to be set
  // before SDL_CreateWindow.
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);  // the scene draws into its own targets
  Uint32 flags = SDL_WINDOW_OPENGL;
  if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (options.highDpi) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.hidden) flags |= SDL_WINDOW_HIDDEN;
  // Out-of-range sizes are pulled in and not refused: 0 becomes 64 and 10000 becomes 8192.
  int width = std::clamp(options.width, 64, 8192), height = std::clamp(options.height, 64, 8192);
  w->window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED_MASK,
                               SDL_WINDOWPOS_CENTERED_MASK, width, height, flags);
  if (!w->window) return fail(std::string("window: ") + SDL_GetError());
  w->context = SDL_GL_CreateContext(w->window);
  if (!w->context) return fail(std::string("OpenGL 3.3 core context: ") + SDL_GetError());
  SDL_GL_MakeCurrent(w->window, w->context);
  // An interval of -1 asks for adaptive vsync, which shows a late frame at once. Drivers without
  // it report an error and get ordinary vsync.
  if (options.vsync && SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
  if (!options.vsync) SDL_GL_SetSwapInterval(0);
  const GLubyte* name = glGetString(GL_RENDERER);
  // glGetString may return null, from which a std::string must not be built.
  w->glRendererName = name ? reinterpret_cast<const char*>(name) : "";
  // The renderer's name can be read only with a current context, and the renderer's Init below
  // needs the chosen settings, so the choice falls between the two. Explicit settings in the
  // options win over the name.
  w->quality =
      options.quality ? *options.quality : RenderQuality::For(w->glRendererName, options.msaaSamples);
  w->scene.Particles().debrisShare = w->quality.debrisShare;
  Log::Debug("window: GL renderer \"" + w->glRendererName + "\"" +
             (w->quality.softwareRenderer ? " (software)" : "") + ", multisampling " +
             std::to_string(w->quality.msaaSamples) + ", shadow map " +
             std::to_string(w->quality.shadowMapSize));
  RendererOptions ro;
  ro.msaaSamples = w->quality.msaaSamples;
  ro.shadowMapSize = w->quality.shadowMapSize;
  ro.softShadows = w->quality.softShadows;
  std::string why;
  if (!w->renderer->Init(ro, &why)) return fail("renderer: " + why);
  // The result is ignored on purpose: a window without a sound device still opens, and Play then
  // does nothing.
  if (options.audio) w->audio.Open();
  if (options.fullscreen) w->SetFullscreen(true);
  w->startCounter = SDL_GetPerformanceCounter();
  return w;
}

// This also runs for a window whose Open failed midway, so context and window are checked
// separately. The renderer is reset by hand because members are destroyed after this body, when
// the context is already gone.
GameWindow::~GameWindow() {
  audio.Close();
  if (context) {
    // GL objects must go while their context is current.
    SDL_GL_MakeCurrent(window, context);
    renderer.reset();
    SDL_GL_DeleteContext(context);
  }
  if (window) SDL_DestroyWindow(window);
  if (--gVideoUsers == 0) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

double GameWindow::Time() const {
  return static_cast<double>(SDL_GetPerformanceCounter() - startCounter) /
         static_cast<double>(SDL_GetPerformanceFrequency());
}

glm::ivec2 GameWindow::DrawableSize() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window, &w, &h);
  return {w, h};
}

void GameWindow::SetFullscreen(bool value) {
  // The flag changes only when SDL accepts the switch, so F11 toggles from the state the window is
  // really in.
  if (SDL_SetWindowFullscreen(window, value ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) fullscreen = value;
}

void GameWindow::HandleKey(const std::string& key, bool repeat) {
  // A held key sends repeats, which would flip the toggles below back and forth.
  if (repeat) return;
  if (key == "F11")
    SetFullscreen(!fullscreen);
  else if (key == "F3")
    showStats = !showStats;
  else if (key == "M")
    audio.SetMuted(!audio.Muted());
  else if (key == "Escape" || key == "P")
    userPaused = !userPaused;
  else if (key == "F12") {
    std::string path = Screenshot::NextFileName(options.screenshotDirectory);
    if (SaveScreenshot(path)) {
      lastScreenshot = path;
      // AddOverlays shows the notice while Time() is below this mark, so for two seconds.
      screenshotNoticeUntil = Time() + 2.0;
    }
  }
}

// Drains SDL's queue in one call. Mouse positions arrive in window units and are scaled to
// drawable pixels: a window 540 wide with 1080 pixels gives sx = 2, so x = 100 becomes 200. Both
// sizes are read once at the start and hold for the whole poll. The max calls keep a zero size
// from dividing by zero.
bool GameWindow::PollEvents(RawInputListener* listener) {
  SDL_Event e;
  int windowW = 1, windowH = 1;
  SDL_GetWindowSize(window, &windowW, &windowH);
  glm::ivec2 drawable = DrawableSize();
  float sx = static_cast<float>(drawable.x) / static_cast<float>(std::max(windowW, 1));
  float sy = static_cast<float>(drawable.y) / static_cast<float>(std::max(windowH, 1));
  auto send = [&](RawInputEvent ev) {
    ev.time = Time();
    if (listener) listener->OnRawInput(ev);
  };
  auto pointer = [&](RawInputEvent::Type type, int id, float pixelX, float pixelY, int button) {
    RawInputEvent ev;
    ev.type = type;
    ev.pointerId = id;
    ev.x = pixelX;
    ev.y = pixelY;
    ev.normalizedX = pixelX / static_cast<float>(std::max(drawable.x, 1));
    ev.normalizedY = pixelY / static_cast<float>(std::max(drawable.y, 1));
    ev.button = button;
    send(ev);
  };
  // A minimised window waits once per poll, for up to 100 ms; after that the queue is drained
  // without waiting, so the caller regains control.
  bool waited = false;
  while (true) {
    int got = 0;
    if (minimised && !waited) {
      // Nothing to draw: sleep until something happens instead of spinning.
      got = SDL_WaitEventTimeout(&e, 100);
      waited = true;
    } else {
      got = SDL_PollEvent(&e);
    }
    if (!got) break;
    switch (e.type) {
      case SDL_QUIT:
        quit = true;
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_MINIMIZED || e.window.event == SDL_WINDOWEVENT_HIDDEN)
          minimised = true;
        if (e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_SHOWN ||
            e.window.event == SDL_WINDOWEVENT_MAXIMIZED) {
          minimised = false;
        }
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) unfocused = true;
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) unfocused = false;
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) quit = true;
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        RawInputEvent ev;
        ev.type = e.type == SDL_KEYDOWN ? RawInputEvent::Type::KeyDown : RawInputEvent::Type::KeyUp;
        ev.key = SDL_GetKeyName(e.key.keysym.sym);
        ev.repeat = e.key.repeat != 0;
        // The window acts on its keys first, but the event is still sent on, so the listener sees
        // F11 or P too.
        if (e.type == SDL_KEYDOWN) HandleKey(ev.key, ev.repeat);
        send(ev);
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID) break;  // already seen as a touch
        pointer(
            e.type == SDL_MOUSEBUTTONDOWN ? RawInputEvent::Type::PointerDown : RawInputEvent::Type::PointerUp,
            0, static_cast<float>(e.button.x) * sx, static_cast<float>(e.button.y) * sy, e.button.button);
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        pointer(RawInputEvent::Type::PointerMove, 0, static_cast<float>(e.motion.x) * sx,
                static_cast<float>(e.motion.y) * sy, 0);
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERUP:
      case SDL_FINGERMOTION: {
        RawInputEvent::Type type = e.type == SDL_FINGERDOWN ? RawInputEvent::Type::PointerDown
                                   : e.type == SDL_FINGERUP ? RawInputEvent::Type::PointerUp
                                                            : RawInputEvent::Type::PointerMove;
        // Pointer 0 is the mouse, so fingers are numbered from 1: finger id 1005 becomes 6.
        int id = 1 + static_cast<int>(e.tfinger.fingerId % 1000);
        // SDL gives touch positions as fractions of the window, so they are multiplied by the
        // drawable size and not by sx and sy.
        pointer(type, id, e.tfinger.x * static_cast<float>(drawable.x),
                e.tfinger.y * static_cast<float>(drawable.y), 0);
        break;
      }
      default:
        break;
    }
  }
  return !quit;
}

void GameWindow::AddOverlays(DrawList& list) const {
  // Everything below is placed in canvas units. The press handling in PollEvents divides by the
  // same canvas's scale, so controls are drawn and hit in one coordinate space.
  UiCanvas canvas = UiCanvas::For(DrawableSize().x, DrawableSize().y);
  const glm::vec4 white(1.0f);
  if (userPaused) {
    list.AddPanel({0, 0}, canvas.size, {0.05f, 0.08f, 0.16f, 0.55f}, 0.0f);
    glm::vec2 box(760, 420);
    // Centres the box: on a canvas of 1080 by 1920 it would start at (160, 750).
    glm::vec2 at = (canvas.size - box) * 0.5f;
    UiDraw& panel = list.AddPanel(at, box, {1.0f, 1.0f, 1.0f, 0.97f}, 60.0f);
    panel.shadowOffset = {0, 14};
    UiDraw& title =
        list.AddText("PAUSED", at + glm::vec2(0, 70), {box.x, 150}, 120.0f, {0.2f, 0.45f, 0.95f, 1.0f});
    title.shadowOffset = {0, 6};
    title.shadowColor = {0.1f, 0.2f, 0.5f, 0.25f};
    list.AddText("Tap, P or Esc to resume", at + glm::vec2(0, 250), {box.x, 80}, 44.0f,
                 {0.35f, 0.4f, 0.5f, 1.0f});
  }
  // Added after the pause panel and told about the pause, so the presenter's controls can be
  // offered while the game stands still.
  if (ScenePresenter* presenter = scene.Presenter()) presenter->AddControls(list, canvas.size, userPaused);
  if (audio.Muted()) {
    // Starting 260 from the right edge and 230 wide, the text box ends 30 units short of that
    // edge.
    UiDraw& badge = list.AddText("MUTED", {canvas.size.x - 260, 30}, {230, 60}, 40.0f, white, UiAlign::Right);
    badge.outlineWidth = 4.0f;
    badge.outlineColor = {0.1f, 0.1f, 0.15f, 0.9f};
  }
  if (showStats) {
    const RenderStats& s = renderer->Stats();
    char line[256];
    // The rate is derived from the smoothed frame time, so 20 ms reads as 50 fps. Before two
    // frames have been timed frameMs is 0, and the check avoids dividing by it.
    std::snprintf(line, sizeof line, "%.2f ms  %.0f fps\ndraws %d  inst %d  tris %dk\nbodies %d  agents %d",
                  frameMs, frameMs > 0.0 ? 1000.0 / frameMs : 0.0, s.drawCalls, s.instances,
                  s.triangles / 1000, overlay.bodies, overlay.agents);
    list.AddPanel({16, 16}, {560, 150}, {0.0f, 0.0f, 0.0f, 0.55f}, 18.0f);
    list.AddText(line, {32, 20}, {530, 142}, 34.0f, white, UiAlign::Left).shrinkToFit = false;
  }
  if (Time() < screenshotNoticeUntil) {
    UiDraw& note =
        list.AddText("Screenshot saved", {0, canvas.size.y - 200}, {canvas.size.x, 80}, 44.0f, white);
    note.outlineWidth = 4.0f;
    note.outlineColor = {0.1f, 0.1f, 0.15f, 0.9f};
  }
}

void GameWindow::Render(DrawList& list) {
  uint64_t now = SDL_GetPerformanceCounter();
  // The first call has no earlier frame to measure from and only sets the mark.
  if (lastFrameCounter != 0) {
    double ms = 1000.0 * static_cast<double>(now - lastFrameCounter) /
                static_cast<double>(SDL_GetPerformanceFrequency());
    // The first interval is taken as it is; later ones count for a tenth. At a steady 16 ms, one
    // frame of 36 ms moves the figure to 18.
    frameMs = frameMs <= 0.0 ? ms : frameMs * 0.9 + ms * 0.1;
  }
  // Set before the minimised check, so time spent minimised is not counted as one huge frame after
  // the window is restored.
  lastFrameCounter = now;
  if (minimised) return;
  SDL_GL_MakeCurrent(window, context);
  // Marks where the caller's entries end. The overlays must only append to list.ui, since whatever
  // lies past this mark is removed after drawing.
  size_t ownUi = list.ui.size();
  AddOverlays(list);
  glm::ivec2 size = DrawableSize();
  renderer->Render(list, size.x, size.y);
  list.ui.erase(list.ui.begin() + static_cast<ptrdiff_t>(ownUi),
                list.ui.end());  // the caller's list comes back as it was given
  renderer->Present(size.x, size.y);
  SDL_GL_SwapWindow(window);
}

// Can be called between frames, as F12 does while polling, so it makes the context current itself.
bool GameWindow::SaveScreenshot(const std::string& path) {
  SDL_GL_MakeCurrent(window, context);
  std::vector<uint8_t> pixels;
  int w = 0, h = 0;
  if (!renderer->ReadPixels(pixels, w, h)) return false;
  return Screenshot::WritePng(path, w, h, pixels);
}

// Forward offers a press to the presenter's controls first, then to the pause screen, and only
// then to the game. It passes events on while the queue is drained, and the pause changes are
// settled afterwards.
bool GameWindow::PollEvents(Engine& engine) {
  struct Forward : RawInputListener {
    GameWindow& window;
    Engine& engine;
    Forward(GameWindow& w, Engine& e) : window(w), engine(e) {}
    void OnRawInput(const RawInputEvent& ev) override {
      bool pointer = ev.type == RawInputEvent::Type::PointerDown ||
                     ev.type == RawInputEvent::Type::PointerMove || ev.type == RawInputEvent::Type::PointerUp;
      if (ev.type == RawInputEvent::Type::PointerDown) {
        ScenePresenter* presenter = window.scene.Presenter();
        UiCanvas canvas = UiCanvas::For(window.DrawableSize().x, window.DrawableSize().y);
        if (presenter &&
            presenter->PressControls(glm::vec2(ev.x, ev.y) / canvas.scale, canvas.size, window.userPaused)) {
          window.swallowPress = true;  // the game's own controls took it
          return;
        }
      }
      if (pointer && window.userPaused && ev.type == RawInputEvent::Type::PointerDown) {
        // A tap on the pause screen resumes; that press does not reach the game.
        window.resumeRequested = true;
        window.swallowPress = true;
        return;
      }
      // Moves and the release of a swallowed press stop here, and the release clears the flag so
      // the next press gets through. Key events are not held back, even while paused.
      if (pointer && (window.swallowPress || window.userPaused)) {
        if (ev.type == RawInputEvent::Type::PointerUp) window.swallowPress = false;
        return;
      }
      window.router.Route(engine, window.scene.Layout(), ev);
    }
  } forward(*this, engine);
  // Taken before polling, so that a pause which begins during this poll can be told from one
  // already running.
  bool wasPaused = Paused();
  bool open = PollEvents(&forward);
  // Lifted only once the queue is empty, so later pointer events of the same poll still count as
  // paused.
  if (resumeRequested) userPaused = false;
  resumeRequested = false;
  // While the player has the game paused, pointer releases no longer reach the router, so a press
  // held at that moment would otherwise stay down.
  if (!wasPaused && Paused()) router.ReleaseAll(engine, scene.Layout());
  return open;
}

void GameWindow::RenderScene(Engine& engine) {
  if (minimised) {
    // Still called so that the frame clock advances; Render returns before drawing. The scene is
    // not built and no sounds are taken.
    Render(sceneList);
    return;
  }
  glm::ivec2 size = DrawableSize();
  scene.Build(engine, sceneList, size.x, size.y);
  sounds.clear();
  if (ScenePresenter* presenter = scene.Presenter()) presenter->TakeSounds(engine, sounds);
  for (SoundEffect e : sounds) audio.Play(e);
  OverlayCounters counters;
  // Either system may be absent from the engine, in which case its counter stays 0.
  if (PhysicsWorld* physics = engine.GetSystem<PhysicsWorld>()) counters.bodies = physics->BodyCount();
  if (NavigationSystem* nav = engine.GetSystem<NavigationSystem>()) counters.agents = nav->AgentCount();
  // Replaces anything given to SetCounters, so those values last only for callers that use Render
  // directly.
  overlay = counters;
  Render(sceneList);
}
