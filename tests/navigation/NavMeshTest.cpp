#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "NavTestArena.h"
#include "platform/core/Log.h"
#include "platform/navigation/NavCrowd.h"
#include "platform/navigation/NavMesh.h"

namespace {

class NavMeshTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetMuted(true);
    ASSERT_TRUE(mesh.Build(WallArena(), NavMeshBuildSettings{}));
  }
  void TearDown() override { Log::SetMuted(false); }
  NavMesh mesh;
};

TEST_F(NavMeshTest, BuildLogsItsTime) {
  LogCapture log;
  NavMesh other;
  ASSERT_TRUE(other.Build(WallArena(), NavMeshBuildSettings{}));
  EXPECT_TRUE(log.Contains("NavMesh built"));
  EXPECT_TRUE(log.Contains(" ms"));
  EXPECT_GT(other.PolygonCount(), 0);
}

TEST_F(NavMeshTest, NearestPointSnapsToTheFloorAndKeepsClearOfTheWall) {
  Vector3 p;
  ASSERT_TRUE(mesh.FindNearestPoint({5, 1.5f, 5}, p));
  EXPECT_NEAR(p.x, 5.0f, 0.01f);
  EXPECT_NEAR(p.y, 0.0f, 0.15f);
  EXPECT_NEAR(p.z, 5.0f, 0.01f);

  // Inside the wall there is no floor; the nearest floor is an agent radius beyond its face.
  ASSERT_TRUE(mesh.FindNearestPoint({0, 0, 0}, p));
  EXPECT_GE(std::fabs(p.x), 0.5f + 0.5f - 0.15f);

  // Far off the arena nothing is found.
  EXPECT_FALSE(mesh.FindNearestPoint({100, 0, 100}, p));
}

TEST_F(NavMeshTest, PathGoesRoundTheWall) {
  std::vector<Vector3> corners;
  ASSERT_EQ(mesh.FindPath({-10, 0, 0}, {10, 0, 0}, corners), NavPathStatus::Complete);
  ASSERT_GE(corners.size(), 3u);
  EXPECT_NEAR(corners.front().x, -10.0f, 0.05f);
  EXPECT_NEAR(corners.back().x, 10.0f, 0.05f);
  float length = 0;
  for (size_t i = 1; i < corners.size(); ++i) {
    length += Vector3::Distance(corners[i - 1], corners[i]);
    // Every leg stays out of the wall.
    for (float t = 0; t <= 1.0f; t += 0.05f) {
      EXPECT_FALSE(InsideWall(Vector3::LerpUnclamped(corners[i - 1], corners[i], t))) << "leg " << i;
    }
  }
  // Round either end: at least 2 * sqrt(10^2 + 10^2).
  EXPECT_GT(length, 28.0f);
  EXPECT_LT(length, 32.0f);
}

TEST_F(NavMeshTest, PathToADetachedFloorIsPartial) {
  NavMeshGeometry g = WallArena();
  g.AddWalkableBox(NavMeshGeometry::AxisAlignedBox({40, -0.5f, 0}, {10, 1, 10}));  // island x in [35, 45]
  NavMesh islands;
  ASSERT_TRUE(islands.Build(g, NavMeshBuildSettings{}));
  std::vector<Vector3> corners;
  ASSERT_EQ(islands.FindPath({20, 0, 0}, {40, 0, 0}, corners), NavPathStatus::Partial);
  ASSERT_FALSE(corners.empty());
  EXPECT_NEAR(corners.back().x, 29.5f, 0.5f);  // the main floor's edge less the agent radius
}

TEST_F(NavMeshTest, NonFiniteQueriesAreRejected) {
  LogCapture log;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<Vector3> corners{{1, 2, 3}};
  EXPECT_EQ(mesh.FindPath({nan, 0, 0}, {10, 0, 0}, corners), NavPathStatus::Invalid);
  EXPECT_TRUE(corners.empty());
  EXPECT_TRUE(log.Contains("non-finite"));
  Vector3 p{7, 7, 7};
  log.Clear();
  EXPECT_FALSE(mesh.FindNearestPoint({0, nan, 0}, p));
  EXPECT_EQ(p, Vector3(7, 7, 7));
  EXPECT_TRUE(log.Contains("non-finite"));
}

TEST_F(NavMeshTest, ObstaclesCarveWhateverTheirHeight) {
  NavMeshGeometry g;
  g.AddWalkableBox(NavMeshGeometry::AxisAlignedBox({0, -0.5f, 0}, {60, 1, 60}));
  // A kerb low enough to step onto, and a block whose wide roof could pass for floor.
  g.AddObstacleBox(NavMeshGeometry::AxisAlignedBox({-10, 0.1f, 0}, {2, 0.2f, 2}));
  g.AddObstacleBox(NavMeshGeometry::AxisAlignedBox({10, 1.5f, 0}, {6, 3, 6}));
  // A turned box (45 degrees about y): its footprint is a diamond reaching x = 20 +- 1.41.
  BoxCorners turned = NavMeshGeometry::AxisAlignedBox({0, 1, 0}, {2, 2, 2});
  for (Vector3& c : turned) {
    float s = std::sqrt(0.5f);
    c = {20 + (c.x - c.z) * s, c.y, 15 + (c.x + c.z) * s};
  }
  g.AddObstacleBox(turned);
  NavMesh carved;
  ASSERT_TRUE(carved.Build(g, NavMeshBuildSettings{}));

  // Detour answers with the nearest point of any polygon whose bounds reach the search box, so
  // check where that point lies: outside each obstacle, by about the agent radius.
  auto clearance = [&](Vector3 probe, Vector3 center, float halfWidth) {
    Vector3 p;
    EXPECT_TRUE(carved.FindNearestPoint(probe, p));
    return std::max(std::fabs(p.x - center.x), std::fabs(p.z - center.z)) - halfWidth;
  };
  EXPECT_GT(clearance({-10, 0.2f, 0}, {-10, 0, 0}, 1.0f), 0.35f) << "low obstacle walkable";
  Vector3 p;
  EXPECT_FALSE(carved.FindNearestPoint({10, 3, 0}, p, {2, 0.5f, 2})) << "obstacle roof walkable";
  // The turned box's footprint is a diamond: distance past its edge is (|dx| + |dz| - 1.41) / 1.41.
  for (Vector3 probe : {Vector3{21.2f, 0, 15}, Vector3{20, 0, 15}, Vector3{19.5f, 0, 14.5f}}) {
    ASSERT_TRUE(carved.FindNearestPoint(probe, p));
    float l1 = std::fabs(p.x - 20) + std::fabs(p.z - 15);
    EXPECT_GT((l1 - 1.414f) / 1.414f, 0.35f) << "turned obstacle near " << probe.x << "," << probe.z;
  }
}

TEST(NavMeshBuildFailure, BadOrUnwalkableInputIsAnErrorAndLeavesAnInertMesh) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  NavMeshBuildSettings good;
  NavMeshBuildSettings zeroCell = good;
  zeroCell.cellSize = 0;
  NavMeshBuildSettings nanRadius = good;
  nanRadius.agentRadius = nan;
  NavMeshBuildSettings vertical = good;
  vertical.maxSlope = 90;

  NavMeshGeometry arena = WallArena();
  NavMeshGeometry empty;
  NavMeshGeometry wallsOnly;  // a vertical quad: too steep to stand on
  wallsOnly.AddWalkableTriangles({{0, 0, 0}, {10, 0, 0}, {10, 3, 0}, {0, 3, 0}}, {0, 1, 2, 0, 2, 3});
  NavMeshGeometry nanVertex;
  nanVertex.AddWalkableTriangles({{0, 0, 0}, {nan, 0, 10}, {10, 0, 0}}, {0, 1, 2});
  NavMeshGeometry badIndex;
  badIndex.AddWalkableTriangles({{0, 0, 0}, {0, 0, 10}, {10, 0, 0}}, {0, 1, 7});
  NavMeshGeometry buried;  // the whole floor lies under an obstacle
  buried.AddWalkableBox(NavMeshGeometry::AxisAlignedBox({0, -0.5f, 0}, {10, 1, 10}));
  buried.AddObstacleBox(NavMeshGeometry::AxisAlignedBox({0, 1, 0}, {12, 2, 12}));

  struct Case {
    const char* name;
    const NavMeshGeometry& geometry;
    NavMeshBuildSettings settings;
  };
  const Case cases[] = {
      {"empty", empty, good},           {"walls only", wallsOnly, good}, {"NaN vertex", nanVertex, good},
      {"bad index", badIndex, good},    {"buried", buried, good},        {"zero cell", arena, zeroCell},
      {"NaN radius", arena, nanRadius}, {"slope 90", arena, vertical},
  };
  Log::SetMuted(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    NavMesh mesh;
    EXPECT_FALSE(mesh.Build(c.geometry, c.settings));
    EXPECT_FALSE(mesh.IsBuilt());
    EXPECT_TRUE(log.Contains("NavMesh build failed"));

    Vector3 p;
    std::vector<Vector3> corners;
    EXPECT_FALSE(mesh.FindNearestPoint({1, 0, 1}, p));
    EXPECT_EQ(mesh.FindPath({1, 0, 1}, {3, 0, 3}, corners), NavPathStatus::Invalid);

    // An agent on it stays put and reports no path.
    NavCrowd crowd;
    crowd.SetNavMesh(&mesh);
    NavAgentId id = crowd.AddAgent({1, 0, 1}, NavAgentParams{});
    ASSERT_NE(id, 0u);
    EXPECT_FALSE(crowd.SetDestination(id, {3, 0, 3}));
    for (int i = 0; i < 30; ++i) crowd.Update(kStep);
    EXPECT_EQ(crowd.GetPosition(id), Vector3(1, 0, 1));
    EXPECT_FALSE(crowd.PathPending(id));
    EXPECT_FALSE(crowd.HasPath(id));
    EXPECT_EQ(crowd.RemainingDistance(id), NavCrowd::kUnknownDistance);
  }
  Log::SetMuted(false);
}

TEST(NavMeshBuild, SameInputGivesTheSameMesh) {
  NavMesh a, b;
  ASSERT_TRUE(a.Build(WallArena(), NavMeshBuildSettings{}));
  ASSERT_TRUE(b.Build(WallArena(), NavMeshBuildSettings{}));
  EXPECT_EQ(a.PolygonCount(), b.PolygonCount());
  std::vector<Vector3> pa, pb;
  a.FindPath({-10, 0, 3}, {12, 0, -4}, pa);
  b.FindPath({-10, 0, 3}, {12, 0, -4}, pb);
  EXPECT_EQ(pa, pb);
}

TEST(NavMeshBuild, AWalkableBoxIsFloorOnTopAndNeverUnderneathHoweverItIsTurned) {
  // A thick deck in the air, y in [5, 8]: room enough under its top to stand inside it.
  const BoxCorners upright = NavMeshGeometry::AxisAlignedBox({20, 6.5f, 20}, {8, 3, 8});
  BoxCorners mirrored = upright, turnedOver = upright;
  for (Vector3& c : mirrored) c.x = 40 - c.x;                   // mirrored across x = 20: the winding flips
  for (Vector3& c : turnedOver) c = {c.x, 13 - c.y, 40 - c.z};  // half a turn about an x axis
  struct Case {
    const char* name;
    const BoxCorners& deck;
  };
  for (const Case& k :
       {Case{"upright", upright}, Case{"mirrored", mirrored}, Case{"turned over", turnedOver}}) {
    SCOPED_TRACE(k.name);
    NavMeshGeometry g;
    g.AddWalkableBox(NavMeshGeometry::AxisAlignedBox({0, -0.5f, 0}, {60, 1, 60}));
    g.AddWalkableBox(k.deck);
    NavMesh mesh;
    ASSERT_TRUE(mesh.Build(g, NavMeshBuildSettings{}));
    Vector3 p;
    ASSERT_TRUE(mesh.FindNearestPoint({20, 8, 20}, p, {1, 0.5f, 1}));
    EXPECT_NEAR(p.y, 8.0f, 0.15f);
    EXPECT_FALSE(mesh.FindNearestPoint({20, 5.2f, 20}, p, {1, 0.5f, 1})) << "floor at y = " << p.y;
  }
}

// The bytes of the built Detour tile: two builds give the same mesh only if these are equal.
std::vector<unsigned char> TileBytes(const NavMesh& mesh) {
  const dtNavMesh* detour = mesh.DetourMesh();
  const dtMeshTile* tile = detour ? detour->getTile(0) : nullptr;
  if (!tile || !tile->data) return {};
  return {tile->data, tile->data + tile->dataSize};
}

TEST(NavMeshBuild, ABuildAfterAnotherGivesTheMeshAFreshBuildGives) {
  // Each case builds `first`, then `second` on the same mesh: the second must match a fresh build
  // of it, whether the floors are the same (their rasterization is reused) or changed in any way.
  NavMeshGeometry movedWall;
  movedWall.AddWalkableBox(NavMeshGeometry::AxisAlignedBox({0, -0.5f, 0}, {60, 1, 60}));
  movedWall.AddObstacleBox(NavMeshGeometry::AxisAlignedBox({8, 1, 3}, {1, 2, 20}));
  NavMeshGeometry nudgedFloor = movedWall;
  nudgedFloor.walkableVertices[3].y += 0.3f;  // one top corner raised: a slope, other spans
  NavMeshGeometry extraFloor = movedWall;
  extraFloor.AddWalkableBox(NavMeshGeometry::AxisAlignedBox({10, 0.2f, 10}, {4, 0.4f, 4}));
  NavMeshGeometry ramp = movedWall;  // about 20 degrees: floor under the default slope limit only
  ramp.AddWalkableTriangles({{12, 0, -5}, {16, 0, -5}, {16, 1.5f, -1}, {12, 1.5f, -1}}, {0, 1, 2, 0, 2, 3});
  NavMeshBuildSettings defaults, fineCells, lowSlope;
  fineCells.cellHeight = defaults.cellHeight * 0.5f;
  lowSlope.maxSlope = 10;

  struct Case {
    const char* name;
    NavMeshGeometry first;
    NavMeshBuildSettings firstSettings;
    NavMeshGeometry second;
    NavMeshBuildSettings secondSettings;
  };
  const Case cases[] = {
      {"same floor, obstacle moved", WallArena(), defaults, movedWall, defaults},
      {"same floor and obstacles", WallArena(), defaults, WallArena(), defaults},
      {"floor corner moved", movedWall, defaults, nudgedFloor, defaults},
      {"floor added", movedWall, defaults, extraFloor, defaults},
      {"floor removed", extraFloor, defaults, movedWall, defaults},
      {"finer cells", WallArena(), defaults, WallArena(), fineCells},
      {"slope limit (the ramp no longer floor)", ramp, defaults, ramp, lowSlope},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NavMesh reused, fresh;
    ASSERT_TRUE(reused.Build(c.first, c.firstSettings));
    ASSERT_TRUE(reused.Build(c.second, c.secondSettings));
    ASSERT_TRUE(fresh.Build(c.second, c.secondSettings));
    EXPECT_FALSE(TileBytes(fresh).empty());
    EXPECT_EQ(TileBytes(reused), TileBytes(fresh));
    // And back: the first input again gives its own mesh.
    NavMesh freshFirst;
    ASSERT_TRUE(reused.Build(c.first, c.firstSettings));
    ASSERT_TRUE(freshFirst.Build(c.first, c.firstSettings));
    EXPECT_EQ(TileBytes(reused), TileBytes(freshFirst));
  }
}

}  // namespace
TEST(NavMeshBuild, FineCellsBuildAWalkableMesh) {
  // Cells under 0.15 units once turned the detail sampling off, and Recast's detail pass crashed.
  for (float cellSize : {0.14f, 0.1f}) {
    NavMeshBuildSettings settings;
    settings.cellSize = cellSize;
    NavMesh fine;
    ASSERT_TRUE(fine.Build(WallArena(), settings)) << cellSize;
    Vector3 p;
    EXPECT_TRUE(fine.FindNearestPoint({5, 1.5f, 5}, p)) << cellSize;
  }
}
