/*
 * Turns floor triangles and obstacles into a Detour navigation mesh and answers nearest-point and
 * path queries on it. Build clears the old mesh, checks the input, then runs Recast's stages in a
 * fixed order: rasterize floors and obstacles, filter, compact, carve box footprints, erode and
 * form polygons, which Detour packs into a mesh with a query object. The rasterized floor is kept
 * between builds, so a build that changes only the obstacles skips that step. A failed build
 * leaves no mesh, and queries then find nothing. Clear raises the version number, which NavCrowd
 * compares to learn that its crowd is outdated.
 */
#include "platform/navigation/NavMesh.h"

#include <DetourNavMeshBuilder.h>
#include <Recast.h>
#include <RecastAlloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/core/Log.h"
#include "platform/core/Mathf.h"

namespace {
constexpr int kMaxVertsPerPoly = 6;
constexpr int kQueryNodes = 2048;
// Size of the stack buffer for a path. A route through more polygons is cut off there, and
// FindPath reports it as partial.
constexpr int kMaxPathPolys = 256;
constexpr int kMaxCorners = 256;
// Grid cells per side; 4096 cells of 0.2 units cover 800 units, far beyond an arena.
constexpr float kMaxGridSide = 4096.0f;
// Build sets this flag on walkable polygons and the query filter asks for it, so the two must
// agree.
constexpr unsigned short kWalkableFlag = 1;
// Vertex arrays go to Recast as packed xyz floats.
static_assert(sizeof(Vector3) == 3 * sizeof(float));

// Forwards Recast's own complaints to the engine log.
class RecastLog : public rcContext {
 public:
  RecastLog() : rcContext(true) {}

 protected:
  // Progress messages are dropped. The length is clamped because a negative one would turn into a
  // huge size_t.
  void doLog(const rcLogCategory category, const char* msg, const int len) override {
    std::string text = "NavMesh (Recast): " + std::string(msg, static_cast<size_t>(std::max(len, 0)));
    if (category == RC_LOG_ERROR) {
      Log::Error(text);
    } else if (category == RC_LOG_WARNING) {
      Log::Warning(text);
    }
  }
};

// Owners for Recast's intermediate results, freed on every exit path.
struct RecastScratch {
  rcHeightfield* solid = nullptr;
  rcCompactHeightfield* chf = nullptr;
  rcContourSet* contours = nullptr;
  rcPolyMesh* pmesh = nullptr;
  rcPolyMeshDetail* dmesh = nullptr;
  // Stages that were not reached are still null here, which the rcFree functions accept.
  ~RecastScratch() {
    rcFreeHeightField(solid);
    rcFreeCompactHeightfield(chf);
    rcFreeContourSet(contours);
    rcFreePolyMesh(pmesh);
    rcFreePolyMeshDetail(dmesh);
  }
};

bool Finite(float v) {
  return std::isfinite(v);
}

bool AllFinite(const std::vector<Vector3>& vertices) {
  return std::all_of(vertices.begin(), vertices.end(), [](const Vector3& v) { return v.IsFinite(); });
}

bool IndicesValid(const std::vector<int>& indices, size_t vertexCount) {
  if (indices.size() % 3 != 0) return false;
  return std::all_of(indices.begin(), indices.end(),
                     [&](int i) { return i >= 0 && static_cast<size_t>(i) < vertexCount; });
}

// Returns the reason the settings are unusable, or an empty string. Finiteness comes first because
// comparisons with NaN are false, so a NaN would slip past the range checks.
std::string SettingsProblem(const NavMeshBuildSettings& s) {
  if (!Finite(s.agentRadius) || !Finite(s.agentHeight) || !Finite(s.maxClimb) || !Finite(s.maxSlope) ||
      !Finite(s.cellSize) || !Finite(s.cellHeight)) {
    return "settings are not finite";
  }
  if (s.cellSize <= 0.0f || s.cellHeight <= 0.0f) return "cell size and cell height must be positive";
  if (s.agentHeight <= 0.0f) return "agent height must be positive";
  if (s.agentRadius < 0.0f || s.maxClimb < 0.0f) return "agent radius and max climb must not be negative";
  if (s.maxSlope < 0.0f || s.maxSlope >= 90.0f) return "max slope must be in [0, 90) degrees";
  // Recast keeps these in voxels in small integers; erosion takes at most 254 cells.
  if (s.agentRadius / s.cellSize > 254.0f) return "agent radius is too large for the cell size";
  if (s.agentHeight / s.cellHeight > 1000.0f || s.maxClimb / s.cellHeight > 1000.0f) {
    return "agent height or max climb is too large for the cell height";
  }
  return {};
}

// Area per walkable triangle from its slope; either winding counts as facing up. A solid's
// underside is never floor: standing there would be inside the solid.
std::vector<unsigned char> WalkableAreas(const NavMeshGeometry& g, float maxSlopeDegrees) {
  const std::vector<Vector3>& verts = g.walkableVertices;
  const std::vector<int>& tris = g.walkableIndices;
  // A unit normal's y is the cosine of the slope. With a limit of 45 degrees the bound is about
  // 0.707: a 30-degree ramp has 0.866 and passes, a 60-degree one has 0.5 and stays unwalkable.
  float minNormalY = std::cos(maxSlopeDegrees * Mathf::Deg2Rad);
  std::vector<unsigned char> areas(tris.size() / 3, RC_NULL_AREA);
  for (size_t t = 0; t < areas.size(); ++t) {
    if (t < g.walkableUnderside.size() && g.walkableUnderside[t]) continue;
    Vector3 a = verts[static_cast<size_t>(tris[t * 3])];
    Vector3 b = verts[static_cast<size_t>(tris[t * 3 + 1])];
    Vector3 c = verts[static_cast<size_t>(tris[t * 3 + 2])];
    Vector3 n = Vector3::Cross(b - a, c - a);
    float len = n.Magnitude();
    // Degenerate triangles have no usable normal and keep the null area; the length test also
    // prevents a division by zero.
    if (len > 1e-12f && std::fabs(n.y) / len > minNormalY) areas[t] = RC_WALKABLE_AREA;
  }
  return areas;
}

// Convex hull of the box's footprint on the xz plane (monotone chain), as Recast polygon vertices.
std::vector<float> FootprintHull(const BoxCorners& corners) {
  // In an upright box the top and bottom corners coincide in xz, so the eight points form four
  // pairs. The `<= 0` tests below pop duplicates and collinear points, leaving four corners, or
  // twelve floats.
  std::vector<Vector3> pts(corners.begin(), corners.end());
  std::sort(pts.begin(), pts.end(),
            [](const Vector3& a, const Vector3& b) { return a.x < b.x || (a.x == b.x && a.z < b.z); });
  auto cross = [](const Vector3& o, const Vector3& a, const Vector3& b) {
    return (a.x - o.x) * (b.z - o.z) - (a.z - o.z) * (b.x - o.x);
  };
  std::vector<Vector3> hull(pts.size() * 2);
  size_t k = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    while (k >= 2 && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0.0f) --k;
    hull[k++] = pts[i];
  }
  // The return pass starts at the second-last point, since the last already ends the lower chain,
  // and `lower` keeps it from popping that chain. Testing before decrementing stops the unsigned
  // index from wrapping.
  for (size_t i = pts.size() - 1, lower = k + 1; i-- > 0;) {
    while (k >= lower && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0.0f) --k;
    hull[k++] = pts[i];
  }
  // The closing point repeats the first and is dropped. A footprint flattened to a line leaves
  // fewer than three vertices, which Build skips.
  hull.resize(k > 0 ? k - 1 : 0);
  std::vector<float> out;
  for (const Vector3& p : hull) {
    out.push_back(p.x);
    out.push_back(0.0f);
    out.push_back(p.z);
  }
  return out;
}

const float* Ptr(const Vector3& v) {
  return &v.x;
}
}  // namespace

/// The spans the walkable triangles of a build rasterized to, with the input and grid that made
/// them. Spans are kept column by column from the bottom up, so laying them again in that order
/// gives the same columns (about 700 KB for Level1's floor: two spans in each of 43,200 columns).
struct NavMesh::WalkableRaster {
  struct Span {
    uint16_t smin, smax;
    uint8_t area;
  };
  std::vector<Vector3> vertices;
  std::vector<int> indices;
  std::vector<unsigned char> areas;
  float bmin[3] = {}, bmax[3] = {};
  float cs = 0, ch = 0;
  int width = 0, height = 0, mergeThreshold = 0;
  std::vector<uint32_t> columnEnds;  // per column, one past its last span in `spans`
  std::vector<Span> spans;

  /// Whether rasterizing this input on this grid would give the kept spans (compared bit for bit).
  bool Matches(const NavMeshGeometry& g, const std::vector<unsigned char>& a, const rcConfig& cfg) const {
    // Comparing bytes is stricter than ==, since 0.0 and -0.0 differ, but that costs at most a
    // needless rasterization. Empty vectors skip memcmp, whose pointers must not be null.
    auto same = [](const auto& x, const auto& y) {
      return x.size() == y.size() &&
             (x.empty() || std::memcmp(x.data(), y.data(), x.size() * sizeof(x[0])) == 0);
    };
    // Slope and underside changes show up in `areas`, and agent height changes in bmax. The agent
    // radius is absent because it matters only from erosion on, so changing it alone still reuses
    // the spans.
    return same(vertices, g.walkableVertices) && same(indices, g.walkableIndices) && same(areas, a) &&
           std::memcmp(bmin, cfg.bmin, sizeof bmin) == 0 && std::memcmp(bmax, cfg.bmax, sizeof bmax) == 0 &&
           std::memcmp(&cs, &cfg.cs, sizeof cs) == 0 && std::memcmp(&ch, &cfg.ch, sizeof ch) == 0 &&
           width == cfg.width && height == cfg.height && mergeThreshold == cfg.walkableClimb;
  }

  // Has to run before obstacles or filters touch the heightfield; otherwise the obstacles of one
  // build would become part of the floor restored in the next.
  void Keep(const NavMeshGeometry& g, const std::vector<unsigned char>& a, const rcConfig& cfg,
            const rcHeightfield& hf) {
    vertices = g.walkableVertices;
    indices = g.walkableIndices;
    areas = a;
    rcVcopy(bmin, cfg.bmin);
    rcVcopy(bmax, cfg.bmax);
    cs = cfg.cs;
    ch = cfg.ch;
    width = cfg.width;
    height = cfg.height;
    mergeThreshold = cfg.walkableClimb;
    spans.clear();
    columnEnds.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    for (size_t column = 0; column < columnEnds.size(); ++column) {
      for (const rcSpan* s = hf.spans[column]; s; s = s->next) {
        spans.push_back(
            {static_cast<uint16_t>(s->smin), static_cast<uint16_t>(s->smax), static_cast<uint8_t>(s->area)});
      }
      // Ends are running totals: columns with 2, 0 and 1 spans store 2, 2 and 3. A column starts
      // where the previous one ended, and an empty one repeats the value.
      columnEnds[column] = static_cast<uint32_t>(spans.size());
    }
  }

  /// Puts the kept spans into an empty heightfield of the same grid, laid out in span pools of the
  /// heightfield's own kind (it frees them with the rest of itself): a tenth of the cost of adding
  /// them one by one through Recast, which merges and walks the column for each.
  bool Restore(rcHeightfield& hf) const {
    rcSpan* free = nullptr;
    int left = 0;
    size_t next = 0;
    for (size_t column = 0; column < columnEnds.size(); ++column) {
      // `link` is the pointer to fill next: first the column's head, then the `next` of the span
      // just written, which keeps the bottom-up order without walking the list.
      rcSpan** link = &hf.spans[column];
      for (; next < columnEnds[column]; ++next) {
        if (left == 0) {
          auto* pool = static_cast<rcSpanPool*>(rcAlloc(sizeof(rcSpanPool), RC_ALLOC_PERM));
          if (!pool) return false;
          // The pool joins the heightfield at once, so it is still freed with it if a later
          // allocation fails.
          pool->next = hf.pools;
          hf.pools = pool;
          free = pool->items;
          left = RC_SPANS_PER_POOL;
        }
        rcSpan* span = free++;
        --left;
        span->smin = spans[next].smin;
        span->smax = spans[next].smax;
        span->area = spans[next].area;
        span->next = nullptr;
        *link = span;
        link = &span->next;
      }
    }
    return true;
  }
};

NavMesh::NavMesh() = default;

NavMesh::~NavMesh() {
  Clear();
}

// The query refers to the mesh, so it goes first. The kept floor raster is left in place for the
// next Build to reuse.
void NavMesh::Clear() {
  if (query) dtFreeNavMeshQuery(query);
  if (navMesh) dtFreeNavMesh(navMesh);
  query = nullptr;
  navMesh = nullptr;
  polygonCount = 0;
  ++version;
}

// Returns the first reason the input cannot be built, or an empty string. Passing means the
// walkable index list is non-empty and its indices are in range, which Build relies on when it
// reads the first index and takes the address of the first vertex.
std::string NavMesh::InputProblem(const NavMeshGeometry& geometry, const NavMeshBuildSettings& settings) {
  if (std::string problem = SettingsProblem(settings); !problem.empty()) return problem;
  if (!AllFinite(geometry.walkableVertices) || !AllFinite(geometry.obstacleVertices)) {
    return "geometry has non-finite vertices";
  }
  for (const BoxCorners& box : geometry.obstacleBoxes) {
    for (const Vector3& c : box) {
      if (!c.IsFinite()) return "an obstacle box has non-finite corners";
    }
  }
  if (!IndicesValid(geometry.walkableIndices, geometry.walkableVertices.size()) ||
      !IndicesValid(geometry.obstacleIndices, geometry.obstacleVertices.size())) {
    return "geometry has triangle indices out of range";
  }
  if (geometry.walkableIndices.empty()) return "no walkable geometry";
  return "";
}

bool NavMesh::Build(const NavMeshGeometry& geometry, const NavMeshBuildSettings& buildSettings) {
  auto start = std::chrono::steady_clock::now();
  // The old mesh goes before the input is checked, so a rejected build leaves none either.
  Clear();
  settings = buildSettings;
  auto fail = [](const std::string& why) {
    Log::Error("NavMesh build failed: " + why);
    return false;
  };

  if (std::string problem = InputProblem(geometry, settings); !problem.empty()) return fail(problem);

  const float cs = settings.cellSize;
  const float ch = settings.cellHeight;

  // Bounds: the walkable geometry horizontally; vertically from its floor up to enough headroom that
  // obstacles standing on it still read as solid above the floor.
  Vector3 bmin = geometry.walkableVertices[static_cast<size_t>(geometry.walkableIndices[0])];
  Vector3 bmax = bmin;
  // Only vertices used by a triangle count, so stray ones do not widen the grid.
  for (int i : geometry.walkableIndices) {
    const Vector3& v = geometry.walkableVertices[static_cast<size_t>(i)];
    bmin = {std::min(bmin.x, v.x), std::min(bmin.y, v.y), std::min(bmin.z, v.z)};
    bmax = {std::max(bmax.x, v.x), std::max(bmax.y, v.y), std::max(bmax.z, v.z)};
  }
  // Leaves one cell of room below the floor. With an agent height of 2, a climb of 0.5 and cells
  // 0.25 high, the top rises by 2.75.
  bmin.y -= ch;
  bmax.y += settings.agentHeight + settings.maxClimb + ch;
  float gridW = (bmax.x - bmin.x) / cs + 0.5f;
  float gridH = (bmax.z - bmin.z) / cs + 0.5f;
  float gridY = (bmax.y - bmin.y) / ch;
  // Written as a negated `<=` so that an infinite or NaN size fails too. The check is done in
  // floats, before the sizes are converted to integers that a huge value would overflow.
  if (!(gridW <= kMaxGridSide && gridH <= kMaxGridSide))
    return fail("walkable area is too large for the cell size");
  if (!(gridY < static_cast<float>(RC_SPAN_MAX_HEIGHT - 1)))
    return fail("walkable geometry is too tall for the cell height");

  rcConfig cfg{};
  cfg.cs = cs;
  cfg.ch = ch;
  cfg.walkableSlopeAngle = settings.maxSlope;
  // Height and radius round up and climb rounds down, so the voxel agent errs on the large side:
  // with cells 0.5 high, a height of 1.75 becomes 4 and a climb of 0.75 becomes 1.
  cfg.walkableHeight = std::max(3, Mathf::CeilToInt(settings.agentHeight / ch));
  cfg.walkableClimb = Mathf::FloorToInt(settings.maxClimb / ch);
  cfg.walkableRadius = Mathf::CeilToInt(settings.agentRadius / cs);
  cfg.maxEdgeLen = Mathf::TruncToInt(12.0f / cs);
  cfg.maxSimplificationError = 1.3f;
  // Both areas are in cells: at 0.2 units per cell, 64 cells are 2.56 square units. Isolated
  // regions below the first are discarded, and those below the second are merged into neighbours
  // where possible.
  cfg.minRegionArea = 8 * 8;
  cfg.mergeRegionArea = 20 * 20;
  cfg.maxVertsPerPoly = kMaxVertsPerPoly;
  // Always sampled: Recast's detail pass fails on cells this fine with sampling off (a distance
  // of 0), which the old cut-off below 0.9 units chose for cells under 0.15.
  cfg.detailSampleDist = cs * 6.0f;
  cfg.detailSampleMaxError = ch;
  rcVcopy(cfg.bmin, Ptr(bmin));
  rcVcopy(cfg.bmax, Ptr(bmax));
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
  if (cfg.width <= 0 || cfg.height <= 0) return fail("walkable geometry has no horizontal extent");

  RecastLog ctx;
  RecastScratch r;
  r.solid = rcAllocHeightfield();
  if (!r.solid ||
      !rcCreateHeightfield(&ctx, *r.solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) {
    return fail("out of memory for the heightfield");
  }

  // Floors first, then obstacles as non-walkable solids: where both share a voxel column the
  // obstacle's higher top wins, so an obstacle's roof never becomes floor.
  std::vector<unsigned char> areas = WalkableAreas(geometry, settings.maxSlope);
  if (walkableRaster && walkableRaster->Matches(geometry, areas, cfg)) {
    if (!walkableRaster->Restore(*r.solid)) return fail("out of memory for the heightfield");
  } else {
    walkableRaster.reset();
    if (!rcRasterizeTriangles(&ctx, Ptr(geometry.walkableVertices[0]),
                              static_cast<int>(geometry.walkableVertices.size()),
                              geometry.walkableIndices.data(), areas.data(), static_cast<int>(areas.size()),
                              *r.solid, cfg.walkableClimb)) {
      return fail("could not rasterize the walkable geometry");
    }
    walkableRaster = std::make_unique<WalkableRaster>();
    walkableRaster->Keep(geometry, areas, cfg, *r.solid);
  }
  if (!geometry.obstacleIndices.empty()) {
    std::vector<unsigned char> none(geometry.obstacleIndices.size() / 3, RC_NULL_AREA);
    if (!rcRasterizeTriangles(&ctx, Ptr(geometry.obstacleVertices[0]),
                              static_cast<int>(geometry.obstacleVertices.size()),
                              geometry.obstacleIndices.data(), none.data(), static_cast<int>(none.size()),
                              *r.solid, cfg.walkableClimb)) {
      return fail("could not rasterize the obstacles");
    }
  }

  // This filter can turn low steps walkable, so it runs before the two that remove floor at ledges
  // and under low ceilings; otherwise such steps would miss those checks.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *r.solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *r.solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *r.solid);

  r.chf = rcAllocCompactHeightfield();
  if (!r.chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *r.solid, *r.chf)) {
    return fail("could not build the compact heightfield");
  }
  // The compact form replaces it from here on. Setting the pointer to null keeps the scratch
  // destructor from freeing it twice.
  rcFreeHeightField(r.solid);
  r.solid = nullptr;

  // Carve each obstacle's footprint before erosion, so the agent radius is kept around it too. This
  // also removes obstacles low enough to be stepped onto.
  for (const BoxCorners& box : geometry.obstacleBoxes) {
    float lo = box[0].y, hi = box[0].y;
    for (const Vector3& c : box) {
      lo = std::min(lo, c.y);
      hi = std::max(hi, c.y);
    }
    std::vector<float> hull = FootprintHull(box);
    if (hull.size() >= 9) {
      // Floor less than an agent's height below the box is carved as well, since there is no room
      // to stand. With a height of 2, a box from 1.5 to 3 clears a floor at 0, while one starting
      // at 2.5 leaves it.
      rcMarkConvexPolyArea(&ctx, hull.data(), static_cast<int>(hull.size() / 3), lo - settings.agentHeight,
                           hi + ch, RC_NULL_AREA, *r.chf);
    }
  }
  // Erosion pulls the walkable cells back from edges by the agent radius, so that the mesh
  // describes where the agent's centre may go.
  if (cfg.walkableRadius > 0 && !rcErodeWalkableArea(&ctx, cfg.walkableRadius, *r.chf)) {
    return fail("could not erode the walkable area");
  }
  if (!rcBuildDistanceField(&ctx, *r.chf) ||
      !rcBuildRegions(&ctx, *r.chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) {
    return fail("could not build regions");
  }
  r.contours = rcAllocContourSet();
  if (!r.contours ||
      !rcBuildContours(&ctx, *r.chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *r.contours)) {
    return fail("could not build contours");
  }
  r.pmesh = rcAllocPolyMesh();
  if (!r.pmesh || !rcBuildPolyMesh(&ctx, *r.contours, cfg.maxVertsPerPoly, *r.pmesh)) {
    return fail("could not build the polygon mesh");
  }
  if (r.pmesh->npolys == 0)
    return fail("no walkable area left (all of it too steep, too low or carved away)");
  r.dmesh = rcAllocPolyMeshDetail();
  if (!r.dmesh || !rcBuildPolyMeshDetail(&ctx, *r.pmesh, *r.chf, cfg.detailSampleDist,
                                         cfg.detailSampleMaxError, *r.dmesh)) {
    return fail("could not build the detail mesh");
  }
  // A polygon whose flag stays 0 is rejected by the query filter, so without this step no query
  // would find anything.
  for (int i = 0; i < r.pmesh->npolys; ++i) {
    r.pmesh->flags[i] = r.pmesh->areas[i] == RC_WALKABLE_AREA ? kWalkableFlag : 0;
  }

  dtNavMeshCreateParams params{};
  params.verts = r.pmesh->verts;
  params.vertCount = r.pmesh->nverts;
  params.polys = r.pmesh->polys;
  params.polyAreas = r.pmesh->areas;
  params.polyFlags = r.pmesh->flags;
  params.polyCount = r.pmesh->npolys;
  params.nvp = r.pmesh->nvp;
  params.detailMeshes = r.dmesh->meshes;
  params.detailVerts = r.dmesh->verts;
  params.detailVertsCount = r.dmesh->nverts;
  params.detailTris = r.dmesh->tris;
  params.detailTriCount = r.dmesh->ntris;
  // These are world units again, unlike the voxel counts in cfg.
  params.walkableHeight = settings.agentHeight;
  params.walkableRadius = settings.agentRadius;
  params.walkableClimb = settings.maxClimb;
  rcVcopy(params.bmin, r.pmesh->bmin);
  rcVcopy(params.bmax, r.pmesh->bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;

  unsigned char* data = nullptr;
  int dataSize = 0;
  if (!dtCreateNavMeshData(&params, &data, &dataSize)) return fail("could not create the Detour mesh data");
  dtNavMesh* mesh = dtAllocNavMesh();
  if (!mesh || dtStatusFailed(mesh->init(data, dataSize, DT_TILE_FREE_DATA))) {
    dtFree(data);  // the mesh takes ownership only when init succeeds
    dtFreeNavMesh(mesh);
    return fail("could not initialise the Detour mesh");
  }
  dtNavMeshQuery* meshQuery = dtAllocNavMeshQuery();
  if (!meshQuery || dtStatusFailed(meshQuery->init(mesh, kQueryNodes))) {
    // The mesh already owns `data`, so freeing the mesh releases both.
    dtFreeNavMeshQuery(meshQuery);
    dtFreeNavMesh(mesh);
    return fail("could not initialise the mesh query");
  }
  // Members are set only once both objects are ready, so an earlier failure leaves the cleared
  // state from the start of the build.
  navMesh = mesh;
  query = meshQuery;
  polygonCount = r.pmesh->npolys;
  filter = dtQueryFilter();
  filter.setIncludeFlags(kWalkableFlag);
  filter.setExcludeFlags(0);

  lastBuildMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  Log::Debug("NavMesh built: " + std::to_string(polygonCount) + " polygons on a " +
             std::to_string(cfg.width) + "x" + std::to_string(cfg.height) + " grid in " +
             std::to_string(lastBuildMs) + " ms");
  return true;
}

// Returns 0 without logging when there is no mesh, the input is not finite or no polygon is in the
// search box; `nearest` is then untouched.
dtPolyRef NavMesh::FindNearestPolygon(Vector3 point, Vector3 searchExtents, Vector3* nearest) const {
  if (!query || !point.IsFinite() || !searchExtents.IsFinite()) return 0;
  dtPolyRef ref = 0;
  Vector3 pt;
  // Detour can report success with a zero reference when the box holds no polygon, so both are
  // tested. `&pt.x` receives three floats, which relies on Vector3 being packed.
  if (dtStatusFailed(query->findNearestPoly(Ptr(point), Ptr(searchExtents), &filter, &ref, &pt.x)) ||
      ref == 0)
    return 0;
  if (nearest) *nearest = pt;
  return ref;
}

bool NavMesh::FindNearestPoint(Vector3 point, Vector3& nearest, Vector3 searchExtents) const {
  if (!point.IsFinite() || !searchExtents.IsFinite()) {
    Log::Error("NavMesh::FindNearestPoint: non-finite point or search box");
    return false;
  }
  return FindNearestPolygon(point, searchExtents, &nearest) != 0;
}

NavPathStatus NavMesh::FindPath(Vector3 from, Vector3 to, std::vector<Vector3>& corners) const {
  corners.clear();
  if (!query) return NavPathStatus::Invalid;
  if (!from.IsFinite() || !to.IsFinite()) {
    Log::Error("NavMesh::FindPath: non-finite point");
    return NavPathStatus::Invalid;
  }
  Vector3 start, end;
  dtPolyRef startRef = FindNearestPolygon(from, kDefaultSearchExtents, &start);
  dtPolyRef endRef = FindNearestPolygon(to, kDefaultSearchExtents, &end);
  if (!startRef || !endRef) return NavPathStatus::Invalid;

  dtPolyRef polys[kMaxPathPolys];
  int polyCount = 0;
  dtStatus status =
      query->findPath(startRef, endRef, Ptr(start), Ptr(end), &filter, polys, &polyCount, kMaxPathPolys);
  if (dtStatusFailed(status) || polyCount == 0) return NavPathStatus::Invalid;
  // A route can end early because the goal is cut off, or because the search ran out of nodes or
  // buffer space. These cases count as partial.
  bool complete = polys[polyCount - 1] == endRef && !dtStatusDetail(status, DT_PARTIAL_RESULT);
  if (polys[polyCount - 1] != endRef) {
    // Aim for the reachable point closest to the goal.
    if (dtStatusFailed(query->closestPointOnPoly(polys[polyCount - 1], Ptr(to), &end.x, nullptr))) {
      return NavPathStatus::Invalid;
    }
  }

  float points[kMaxCorners * 3];
  int count = 0;
  // findPath yields only polygons; this pulls a string through them to get the corner points. For
  // a route that stops short, `end` already lies on its last polygon.
  if (dtStatusFailed(query->findStraightPath(Ptr(start), Ptr(end), polys, polyCount, points, nullptr, nullptr,
                                             &count, kMaxCorners))) {
    return NavPathStatus::Invalid;
  }
  for (int i = 0; i < count; ++i) corners.push_back({points[i * 3], points[i * 3 + 1], points[i * 3 + 2]});
  return complete ? NavPathStatus::Complete : NavPathStatus::Partial;
}
