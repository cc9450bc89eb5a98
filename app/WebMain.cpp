// brickyard in the browser. The page (web/index.html) turns its query string into the same
// options as the desktop command line and mounts the data folder; frames run on the browser's
// main loop: the window's on animation frames, a headless run on immediate timers (browsers hardly
// run animation frames in a hidden or headless page), as many fixed frames per slice as fit.
#include <emscripten.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "app/CommandLine.h"
#include "app/GameSetup.h"
#include "app/MatchRunner.h"
#include "app/WindowSettings.h"
#include "game/characters/PlayerController.h"
#include "game/match/UIManager.h"
#include "game/presentation/GamePresenter.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneFileError.h"
#include "platform/core/Transform.h"
#include "platform/render/GameWindow.h"
#include "platform/storage/PreferenceStore.h"

namespace {

/// Everything a run keeps between browser callbacks; lives as long as the page.
struct WebRun {
  CommandLine options;
  GameSetup setup;
  std::unique_ptr<Engine> engine;
  std::unique_ptr<MatchRunner> runner;
  GamePresenter presenter;  // outlives the window that draws with it
  std::unique_ptr<GameWindow> window;
  double lastTime = -1;
};

// The page's debug hook reads the running game through DebugState; null until main has set up.
WebRun* gRun = nullptr;

// Wall time one headless slice may take before the browser gets its turn [ms].
constexpr double kHeadlessSliceMs = 12.0;

void Finish(int code) {
  emscripten_cancel_main_loop();
  std::fflush(stdout);
  std::fflush(stderr);
  EM_ASM(
      {
        if (Module.onGameExit) Module.onGameExit($0);
      },
      code);
}

void HeadlessTick(void* arg) {
  auto& run = *static_cast<WebRun*>(arg);
  const double until = emscripten_get_now() + kHeadlessSliceMs;
  try {
    do {
      run.engine->Step();
      if (auto code = run.runner->AfterFrame()) return Finish(*code);
    } while (emscripten_get_now() < until);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "brickyard: %s\n", e.what());
    Finish(2);
  }
}

void WindowTick(void* arg) {
  auto& run = *static_cast<WebRun*>(arg);
  GameWindow& window = *run.window;
  if (!window.PollEvents(*run.engine)) return Finish(0);
  window_settings::AfterPoll(run.presenter, window, *run.engine);
  const double now = emscripten_get_now() / 1000.0;
  float dt = run.lastTime < 0 ? Engine::kHeadlessFrame : static_cast<float>(now - run.lastTime);
  run.lastTime = now;
  if (dt > 0.1f) dt = 0.1f;  // after a hidden tab or a stall, slow down rather than jump
  try {
    if (!window.Paused()) {
      run.engine->Frame(dt);
      if (auto code = run.runner->AfterFrame()) {
        window.RenderScene(*run.engine);
        return Finish(*code);
      }
    }
    window.RenderScene(*run.engine);
    if (run.presenter.TakeVibrationPulse())
      EM_ASM({
        if (navigator.vibrate) navigator.vibrate(30);
      });
  } catch (const std::exception& e) {
    std::fprintf(stderr, "brickyard: %s\n", e.what());
    Finish(2);
  }
  EM_ASM({
    if (Module.onGameFrame) Module.onGameFrame();
  });
}

}  // namespace

/// For the page's tests: whether play started, the game time and the player's position, as JSON.
extern "C" EMSCRIPTEN_KEEPALIVE const char* BrickyardDebugState() {
  static std::string text;
  text = "{}";
  if (!gRun || !gRun->engine) return text.c_str();
  char buffer[256];
  UIManager* ui = UIManager::Instance.Get();
  Vector3 p{};
  bool player = false;
  for (PlayerController* pc : gRun->engine->FindObjectsOfType<PlayerController>()) {
    p = pc->transform->GetPosition();
    player = true;
    break;
  }
  std::snprintf(
      buffer, sizeof buffer, R"({"started":%s,"time":%.3f,"player":%s})",
      ui && ui->isStart ? "true" : "false", gRun->engine->time.time,
      player
          ? ("[" + std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z) + "]").c_str()
          : "null");
  text = buffer;
  return text.c_str();
}

int main(int argc, char** argv) {
  std::string error;
  auto parsed = CommandLine::Parse(argc, argv, error);
  if (!parsed) {
    std::fprintf(stderr, "brickyard: %s\n", error.c_str());
    return 2;
  }
  // Deliberately never freed: the browser keeps calling back into it after main returns.
  auto* run = new WebRun{};
  gRun = run;
  run->options = *parsed;
  if (!run->setup.OpenData(run->options.dataDir, error)) {
    std::fprintf(stderr, "brickyard: %s\n", error.c_str());
    return 1;
  }
  // The data folder lives in memory and is copied to IndexedDB by the page after each save.
  if (PreferenceStore* store = run->setup.Store()) {
    store->SetAfterSave([] {
      EM_ASM({
        if (Module.persistData) Module.persistData();
      });
    });
  }
  GameSetup::Options opts;
  opts.seed = run->options.seed.value_or(0);
  opts.dataDir = run->setup.DataDir();
  opts.headless = run->options.headless;
  run->engine = GameSetup::CreateEngine(opts);
  if (run->options.headless && !run->options.levels && !run->options.runSeconds) run->options.levels = 1;
  run->runner = std::make_unique<MatchRunner>(*run->engine, run->options);
  try {
    if (!run->options.headless) {
      WindowOptions wo;
      wo.width = EM_ASM_INT({ return window.innerWidth; });
      wo.height = EM_ASM_INT({ return window.innerHeight; });
      wo.vsync = false;  // the browser paces animation frames itself
      run->window = GameWindow::Open(wo, &error);
      if (!run->window) {
        std::fprintf(stderr, "brickyard: no WebGL 2 (%s)\n", error.c_str());
        EM_ASM({
          if (Module.onNoWebGl) Module.onNoWebGl();
        });
        return 1;
      }
      run->window->Scene().SetPresenter(&run->presenter);
      window_settings::Begin(run->presenter, *run->window, run->options);
    }
    run->runner->Begin();
  } catch (const SceneFileError& e) {
    std::fprintf(stderr, "brickyard: %s\n", e.what());
    return 2;
  }
  if (run->options.headless) {
    emscripten_set_main_loop_arg(HeadlessTick, run, 0, 0);
    emscripten_set_main_loop_timing(EM_TIMING_SETIMMEDIATE, 0);
  } else {
    emscripten_set_main_loop_arg(WindowTick, run, 0, 0);
  }
  return 0;
}
