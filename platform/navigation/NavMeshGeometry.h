#pragma once
#include <array>
#include <vector>

#include "platform/core/Vector3.h"

/// Eight corners of a box, indexed by bits: bit 0 picks +x, bit 1 +y, bit 2 +z (in the box's own frame).
/// A box moved, turned or scaled by a transform keeps this order when each corner is transformed.
using BoxCorners = std::array<Vector3, 8>;

/// The world geometry a navigation mesh is built from: a soup of walkable triangles (floors, ramps)
/// and obstacles that carve holes in it. Slopes decide which walkable triangles are floor; obstacles
/// never are.
class NavMeshGeometry {
 public:
  /// Corners of an axis-aligned box of the given centre and full size [units].
  static BoxCorners AxisAlignedBox(Vector3 center, Vector3 size);

  /// Adds walkable triangles; `indices` holds three vertex indices per triangle, winding either way.
  /// Out-of-range indices are kept and rejected by the build with an error.
  void AddWalkableTriangles(const std::vector<Vector3>& vertices, const std::vector<int>& indices);
  /// Adds a solid box whose upward faces are floor (the sides fail the slope test); its downward
  /// faces are never floor (inside a solid there is nowhere to stand).
  void AddWalkableBox(const BoxCorners& corners);
  /// Adds a solid box that removes the floor beneath and around it (by the agent radius), whatever
  /// its height: even a box lower than the climb height carves.
  void AddObstacleBox(const BoxCorners& corners);
  /// Adds solid, never walkable triangles (e.g. a mesh wall); they block by their volume only.
  void AddObstacleTriangles(const std::vector<Vector3>& vertices, const std::vector<int>& indices);

  void Clear();

  /// Walkable triangle soup (three indices per triangle into walkableVertices).
  std::vector<Vector3> walkableVertices;
  std::vector<int> walkableIndices;
  /// Per walkable triangle: 1 when it is the underside of a solid (a box's downward face), never
  /// floor whatever its slope; triangles past the end of this list are taken as 0.
  std::vector<unsigned char> walkableUnderside;
  /// Solid triangles rasterized as non-walkable.
  std::vector<Vector3> obstacleVertices;
  std::vector<int> obstacleIndices;
  /// Obstacle boxes whose footprints are carved out.
  std::vector<BoxCorners> obstacleBoxes;
};
