// Offscreen frames of Level1 as a player sees them (scene, figures, effects, UI) at 540 x 960: the
// start of a level, and the moment after a round's loser has its building blown apart. Run with
//   SDL_VIDEODRIVER=offscreen build/release/bench/level_render_bench
// BRICKYARD_BENCH_MSAA=0 turns multisampling off, BRICKYARD_BENCH_QUALITY=full keeps a GPU's settings
// on a software renderer (bench/BenchWindow.h).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "bench/BenchWindow.h"
#include "bench/LevelSession.h"
#include "game/match/LevelController.h"
#include "game/match/UIManager.h"
#include "platform/render/GameWindow.h"

namespace {

constexpr uint64_t kSeed = 1;
constexpr int kFramesAfterDemolition = 20;  // the blocks in the air, the explosion burst at its height

GameWindow* Window() {
  return BenchWindow();
}

/// Renders the paused moment over and over; frames per second and the renderer's counts.
void RenderMoment(benchmark::State& state, LevelSession& session) {
  GameWindow* w = Window();
  for (auto _ : state) {
    w->RenderScene(session.GetEngine());
    w->GetRenderer().WaitIdle();  // the time covers the GPU's work too
  }
  const RenderStats& stats = w->GetRenderer().Stats();
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["drawCalls"] = stats.drawCalls + stats.uiDrawCalls;
  state.counters["instances"] = stats.instances;
  state.counters["triangles"] = stats.triangles;
  state.counters["msaa"] = w->Quality().msaaSamples;
}

void BM_Level1Start(benchmark::State& state) {
  if (!Window()) return state.SkipWithError("no OpenGL 3.3 context");
  LevelSession session(kSeed);
  // Just after the start tap: the full field, every character running.
  if (!session.PlayUntil([&] { return UIManager::Instance && UIManager::Instance->isStart; }))
    return state.SkipWithError("the level never started");
  for (int i = 0; i < 30; ++i) session.Frame();
  RenderMoment(state, session);
}
BENCHMARK(BM_Level1Start)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Level1Demolition(benchmark::State& state) {
  if (!Window()) return state.SkipWithError("no OpenGL 3.3 context");
  LevelSession session(kSeed);
  if (!session.PlayUntil(
          [&] { return LevelController::Instance && !LevelController::Instance->dropouts.empty(); }))
    return state.SkipWithError("nobody dropped out");
  for (int i = 0; i < kFramesAfterDemolition; ++i) session.Frame();
  RenderMoment(state, session);
}
BENCHMARK(BM_Level1Demolition)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
