// Frame costs of the renderer: building draw lists from a scene, and full offscreen frames.
// Run with SDL_VIDEODRIVER=offscreen where there is no display.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "bench/BenchWindow.h"
#include "game/presentation/DemoScene.h"
#include "platform/core/Camera.h"
#include "platform/core/Engine.h"
#include "platform/core/MeshRenderer.h"
#include "platform/core/TrailRenderer.h"
#include "platform/render/GameWindow.h"
#include "platform/scene/SceneRenderer.h"

namespace {

// May return null; callers must check before rendering, as BM_FullFrame does.
GameWindow* Window() {
  return BenchWindow();
}

/// A field of `bricks` brick objects (every tenth with a trail) under a camera.
void BuildField(Engine& e, int bricks) {
  GameObject* cam = e.CreateObject("Main Camera");
  cam->tag = "MainCamera";
  cam->transform->SetPosition({0, 17, -13});
  cam->transform->LookAt({0, 0, 2});
  cam->AddComponent<Camera>();
  // Two materials shared by the whole field: odd bricks get red, even ones blue.
  auto red = Material::Create("red", {0.95f, 0.3f, 0.3f, 1});
  auto blue = Material::Create("blue", {0.2f, 0.5f, 1.0f, 1});
  GameObject* field = e.CreateObject("Field");
  // Finds the smallest square that holds the bricks, in whole numbers: 400 gives 20, 3000 gives
  // 55.
  int side = 1;
  while (side * side < bricks) ++side;
  for (int i = 0; i < bricks; ++i) {
    GameObject* b = e.CreateObject("Brick", field->transform);
    // side / 2 is a whole-number division, so side 20 gives columns -10 to 9, or x from -8 to 7.2;
    // an odd side is exactly centred.
    b->transform->SetLocalPosition({0.8f * static_cast<float>(i % side - side / 2), 0.15f,
                                    0.8f * static_cast<float>(i / side - side / 2)});
    b->transform->SetLocalScale({0.5f, 0.35f, 1.0f});
    MeshRenderer* r = b->AddComponent<MeshRenderer>();
    r->mesh = "brick";
    r->SetMaterial(i % 2 ? red : blue);
    if (i % 10 == 0) b->AddComponent<TrailRenderer>();
  }
}

void BM_SceneToDrawList(benchmark::State& state) {
  Engine engine;
  engine.LoadSceneBuiltBy("Bench", [&](Engine& e) { BuildField(e, static_cast<int>(state.range(0))); });
  SceneRenderer scene;
  DrawList list;
  for (auto _ : state) {
    // Inside the timed loop, so the result is the engine step plus the list building, not the
    // latter alone.
    engine.Step();
    scene.Build(engine, list, 540, 960);
    benchmark::DoNotOptimize(list.meshes.data());
  }
  state.counters["meshes"] = static_cast<double>(list.meshes.size());
}
BENCHMARK(BM_SceneToDrawList)->Arg(400)->Arg(3000)->Unit(benchmark::kMillisecond);

void BM_FullFrame(benchmark::State& state) {
  GameWindow* w = Window();
  // SkipWithError does not leave the function, so the return is needed to keep the null window
  // from being used below.
  if (!w) {
    state.SkipWithError("no OpenGL 3.3 context");
    return;
  }
  DrawList list;
  // The list is filled once, before timing, and drawn unchanged in each iteration; scene and
  // particle building are not part of the frame cost.
  DemoScene::Build(list, 0.5f, static_cast<int>(state.range(0)));
  ParticleSystem particles;
  DemoScene::Bursts(particles, 0.3f);
  particles.AppendTo(list);
  for (auto _ : state) {
    w->GetRenderer().Render(list, 540, 960);
    w->GetRenderer().WaitIdle();  // the time covers the GPU's work too
  }
  // Both counters are read after the loop, so they describe the last frame rendered and are not
  // sums.
  state.counters["drawCalls"] = w->GetRenderer().Stats().drawCalls;
  state.counters["instances"] = w->GetRenderer().Stats().instances;
}
BENCHMARK(BM_FullFrame)->Arg(400)->Arg(3000)->Unit(benchmark::kMillisecond);

// Needs no window: it covers simulating particles and turning them into draw list entries, without
// drawing.
void BM_Particles(benchmark::State& state) {
  ParticleSystem particles;
  DrawList list;
  for (auto _ : state) {
    // Tops up the population as particles die, so the loop never times an empty system. From 1499
    // a refill asks for 1000 more, up to 2499. Refills are timed too.
    if (particles.Count() < 1500) {
      particles.Burst(BurstKind::Confetti, {0, 3, 0}, {1, 1, 1, 1}, 500);
      particles.Burst(BurstKind::Debris, {0, 1, 0}, {1, 0, 0, 1}, 500);
    }
    particles.Update(1.0f / 60.0f);
    // Emptied before appending, so the list holds this iteration's particles and does not grow
    // over the run.
    list.Clear();
    particles.AppendTo(list);
    benchmark::DoNotOptimize(list.meshes.data());
  }
}
BENCHMARK(BM_Particles);

}  // namespace

BENCHMARK_MAIN();
