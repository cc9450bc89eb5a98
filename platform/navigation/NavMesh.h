#pragma once
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Vector3.h"
#include "platform/navigation/NavMeshGeometry.h"

/// How a navigation mesh is voxelised. Defaults suit a human-sized agent on a small arena.
struct NavMeshBuildSettings {
  float agentRadius = 0.5f;  ///< Clearance kept from walls and obstacles [units] (>= 0).
  float agentHeight = 2.0f;  ///< Headroom needed above the floor [units] (> 0).
  float maxClimb = 0.4f;     ///< Highest step walked over [units] (>= 0).
  float maxSlope = 45.0f;    ///< Steepest walkable slope [degrees] (0 .. <90).
  float cellSize = 0.2f;     ///< Horizontal voxel size [units] (> 0); finer is slower to build.
  float cellHeight = 0.1f;   ///< Vertical voxel size [units] (> 0).
};

/// Outcome of a path query.
enum class NavPathStatus {
  Invalid,   ///< No mesh, bad input, or a point with no polygon near it.
  Partial,   ///< The goal cannot be reached; the path ends at the reachable point closest to it.
  Complete,  ///< The path reaches the goal's nearest point on the mesh.
};

/// A single-tile Detour navigation mesh built by Recast, with point and path queries.
/// Building is deterministic: the same geometry and settings give the same mesh. A build keeps
/// what its walkable geometry rasterized to, and the next build with the same walkable geometry
/// and grid starts from that instead of rasterizing the floors again (levels share their floors
/// and differ in their obstacles); the mesh comes out the same either way.
class NavMesh {
 public:
  /// Default half size of the box searched around a query point [units].
  static constexpr Vector3 kDefaultSearchExtents{2.0f, 4.0f, 2.0f};

  NavMesh();
  ~NavMesh();
  NavMesh(const NavMesh&) = delete;
  NavMesh& operator=(const NavMesh&) = delete;

  /// Builds the mesh, replacing any previous one. On bad input (non-finite numbers, bad settings,
  /// bad indices) or when nothing is walkable, logs an error, leaves the mesh empty and returns false.
  /// The build time is logged at debug level.
  bool Build(const NavMeshGeometry& geometry, const NavMeshBuildSettings& settings);
  /// Why Build would refuse this input before any work (empty when it would try).
  static std::string InputProblem(const NavMeshGeometry& geometry, const NavMeshBuildSettings& settings);
  /// Drops the mesh; queries then fail.
  void Clear();

  bool IsBuilt() const { return navMesh != nullptr; }
  /// Changes every time the mesh is built or cleared, so users can notice a new mesh.
  uint32_t Version() const { return version; }
  const NavMeshBuildSettings& Settings() const { return settings; }
  int PolygonCount() const { return polygonCount; }
  /// Wall-clock time of the last successful build [ms].
  double LastBuildMilliseconds() const { return lastBuildMs; }

  /// Nearest point on the mesh to `point` within the box `point` ± `searchExtents`.
  /// False (and `nearest` untouched) when there is none or the input is not finite.
  bool FindNearestPoint(Vector3 point, Vector3& nearest, Vector3 searchExtents = kDefaultSearchExtents) const;

  /// Straight path (its corners, from the start's nearest point to the goal's or the reachable point
  /// closest to it) between two points. `corners` is empty for an Invalid result.
  NavPathStatus FindPath(Vector3 from, Vector3 to, std::vector<Vector3>& corners) const;

  /// Nearest polygon to `point` within `point` ± `searchExtents`, or 0; `nearest` (optional) gets the
  /// nearest point on it.
  dtPolyRef FindNearestPolygon(Vector3 point, Vector3 searchExtents, Vector3* nearest) const;

  /// The underlying Detour objects (nullptr while not built), for the crowd.
  dtNavMesh* DetourMesh() const { return navMesh; }
  dtNavMeshQuery* DetourQuery() const { return query; }
  const dtQueryFilter& Filter() const { return filter; }

 private:
  struct WalkableRaster;

  NavMeshBuildSettings settings;
  std::unique_ptr<WalkableRaster> walkableRaster;  // the floors of the last build, as spans
  dtNavMesh* navMesh = nullptr;
  dtNavMeshQuery* query = nullptr;
  dtQueryFilter filter;
  uint32_t version = 0;
  int polygonCount = 0;
  double lastBuildMs = 0.0;
};
