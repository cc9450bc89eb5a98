// Cost of the navigation layer on an arena the size of a level: one crowd update for 4, 16 and 64
// agents walking between random points, and one navmesh build.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "platform/core/Log.h"
#include "platform/navigation/NavCrowd.h"
#include "platform/navigation/NavMesh.h"

namespace {

constexpr float kStep = 1.0f / 60.0f;  // [s]

/// 60 x 60 floor with a few obstacles of the kind a level has: walls and building blocks.
NavMeshGeometry Arena() {
  NavMeshGeometry g;
  g.AddWalkableBox(NavMeshGeometry::AxisAlignedBox({0, -0.5f, 0}, {60, 1, 60}));
  g.AddObstacleBox(NavMeshGeometry::AxisAlignedBox({0, 1, 0}, {1, 2, 20}));
  g.AddObstacleBox(NavMeshGeometry::AxisAlignedBox({-18, 2, -18}, {8, 4, 8}));
  g.AddObstacleBox(NavMeshGeometry::AxisAlignedBox({18, 2, -18}, {8, 4, 8}));
  g.AddObstacleBox(NavMeshGeometry::AxisAlignedBox({-18, 2, 18}, {8, 4, 8}));
  g.AddObstacleBox(NavMeshGeometry::AxisAlignedBox({18, 2, 18}, {8, 4, 8}));
  g.AddObstacleBox(NavMeshGeometry::AxisAlignedBox({12, 0.75f, 2}, {2, 1.5f, 2}));
  return g;
}

Vector3 RandomPoint(std::mt19937& rng) {
  std::uniform_real_distribution<float> d(-27.0f, 27.0f);
  float x = d(rng);
  float z = d(rng);
  return {x, 0, z};
}

void BM_CrowdUpdate(benchmark::State& state) {
  Log::SetMuted(true);
  NavMesh mesh;
  if (!mesh.Build(Arena(), NavMeshBuildSettings{})) {
    state.SkipWithError("navmesh build failed");
    return;
  }
  NavCrowd crowd;
  crowd.SetNavMesh(&mesh);
  std::mt19937 rng(1234);
  std::vector<NavAgentId> ids;
  for (int i = 0; i < state.range(0); ++i) {
    ids.push_back(crowd.AddAgent(RandomPoint(rng), NavAgentParams{}));
    crowd.SetDestination(ids.back(), RandomPoint(rng));
  }
  // Let paths settle so the measured frames are walking frames, as in play.
  for (int i = 0; i < 60; ++i) crowd.Update(kStep);

  for (auto _ : state) {
    crowd.Update(kStep);
    // The opponents' rule: a new goal whenever the path is ready and short.
    for (NavAgentId id : ids) {
      if (!crowd.PathPending(id) && crowd.RemainingDistance(id) < 3.0f)
        crowd.SetDestination(id, RandomPoint(rng));
    }
  }
  state.counters["agents"] = static_cast<double>(state.range(0));
  Log::SetMuted(false);
}
BENCHMARK(BM_CrowdUpdate)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);

void BM_NavMeshBuild(benchmark::State& state) {
  Log::SetMuted(true);
  NavMeshGeometry arena = Arena();
  for (auto _ : state) {
    NavMesh mesh;
    benchmark::DoNotOptimize(mesh.Build(arena, NavMeshBuildSettings{}));
  }
  Log::SetMuted(false);
}
BENCHMARK(BM_NavMeshBuild)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
