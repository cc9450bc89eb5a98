#pragma once
#include "platform/navigation/NavMesh.h"
#include "platform/navigation/NavMeshGeometry.h"

/// A 60 x 60 floor (top at y = 0) with a wall across the middle: x in [-0.5, 0.5], z in [-10, 10],
/// 2 units high. Going from x = -10 to x = +10 along z = 0 means walking round one end of the wall.
inline NavMeshGeometry WallArena() {
  NavMeshGeometry g;
  g.AddWalkableBox(NavMeshGeometry::AxisAlignedBox({0, -0.5f, 0}, {60, 1, 60}));
  g.AddObstacleBox(NavMeshGeometry::AxisAlignedBox({0, 1, 0}, {1, 2, 20}));
  return g;
}

inline bool InsideWall(Vector3 p, float margin = 0.0f) {
  return p.x > -0.5f - margin && p.x < 0.5f + margin && p.z > -10.0f - margin && p.z < 10.0f + margin;
}

constexpr float kStep = 1.0f / 60.0f;  // [s]
