// The windowed front end: real-time frames, the window's input, rendering, screenshots.
#include <chrono>
#include <cstdio>
#include <string>

#include "app/CommandLine.h"
#include "app/MatchRunner.h"
#include "platform/core/Engine.h"

#ifdef BRICKYARD_HAS_RENDER
#include "app/WindowSettings.h"
#include "game/presentation/GamePresenter.h"
#include "platform/navigation/NavigationSystem.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/GameWindow.h"

namespace {
/// The F3 overlay's physics and navigation figures of this frame.
OverlayCounters CountersOf(Engine& engine) {
  // A system the engine lacks leaves its figure at the default.
  OverlayCounters counters;
  if (PhysicsWorld* physics = engine.GetSystem<PhysicsWorld>()) counters.bodies = physics->BodyCount();
  if (NavigationSystem* navigation = engine.GetSystem<NavigationSystem>())
    counters.agents = navigation->AgentCount();
  return counters;
}
}  // namespace
#endif

// Returns the run's exit code. If no window can be had it returns 0 and fills noWindow, so the
// caller must check that string before taking 0 as success.
int RunWindow(Engine& engine, MatchRunner& runner, const CommandLine& cl, std::string& noWindow) {
#ifdef BRICKYARD_HAS_RENDER
  GamePresenter presenter;  // outlives the window that draws with it
  std::string error;
  WindowOptions wo;
  wo.msaaSamples = cl.msaa.value_or(RenderQuality::kAutoMsaa);
  auto window = GameWindow::Open(wo, &error);
  if (!window) {
    noWindow = error.empty() ? "the window did not open" : error;
    return 0;
  }
  window->Scene().SetPresenter(&presenter);
  window_settings::Begin(presenter, *window, cl);
  // The level is loaded only once the window is open, so a failed open leaves the runner not yet
  // begun.
  runner.Begin();
  auto last = std::chrono::steady_clock::now();
  int frames = 0;
  while (window->PollEvents(engine)) {
    window_settings::AfterPoll(presenter, *window, engine);
    auto now = std::chrono::steady_clock::now();
    float dt = std::chrono::duration<float>(now - last).count();
    // Updated on paused frames too, so the pause is not counted in the first step after it.
    last = now;
    // A stall of 0.5 s advances the game by 0.1 s.
    if (dt > 0.1f) dt = 0.1f;                                 // after a stall, slow down rather than jump
    if (!cl.screenshot.empty()) dt = Engine::kHeadlessFrame;  // screenshots replay frame for frame
    if (!window->Paused()) {
      engine.Frame(dt);
      if (auto code = runner.AfterFrame()) {
        // The run ended before this frame was drawn, so it is rendered first to put the final
        // state in the picture.
        if (!cl.screenshot.empty()) {
          window->RenderScene(engine);
          window->SaveScreenshot(cl.screenshot);
        }
        return *code;
      }
    }
    window->SetCounters(CountersOf(engine));
    window->RenderScene(engine);
    ++frames;
    // Drawn frames are counted, paused ones included; frames = 1 saves the first one. A failed
    // write turns the exit code into 1.
    if (!cl.screenshot.empty() && cl.frames && frames >= *cl.frames) {
      bool ok = window->SaveScreenshot(cl.screenshot);
      if (!ok) std::fprintf(stderr, "brickyard: cannot write %s\n", cl.screenshot.c_str());
      return ok ? 0 : 1;
    }
  }
  // Reached when PollEvents reports false, which counts as a normal end.
  return 0;
#else
  (void)engine;
  (void)runner;
  (void)cl;
  noWindow = "this build has no window";
  return 0;
#endif
}
