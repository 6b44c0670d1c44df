/*
 * Turns triangles into a Detour navigation mesh with Recast and answers path, nearest-point and
 * straight-line queries on it. Build runs its stages in a fixed order, each feeding the next, and
 * hands the mesh and query to Impl only once they have all succeeded; after a failure Impl stays
 * empty. A query turns its area mask into a filter, moves its start onto an allowed polygon and
 * searches from there. The const queries still write to the filter and buffers in Impl. Area costs
 * live outside the mesh and outlast rebuilds.
 */
#include "engine/nav/nav_mesh.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>

#include "DetourNavMesh.h"
#include "DetourNavMeshBuilder.h"
#include "DetourNavMeshQuery.h"
#include "DetourNode.h"
#include "Recast.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/nav/nav_mesh_source.h"

namespace engine {

// Floats() and the vertex array given to the rasteriser read Vec3 values as packed x, y, z;
// padding would shift everything after the first vertex.
static_assert(sizeof(Vec3) == 3 * sizeof(float), "vertices are handed over as float triples");

namespace {

// Recast reserves area 0 for "nothing here", so area n of ours is area n + 1 while voxelising
// and goes back to n on the finished polygons.
unsigned char VoxelArea(int area) { return static_cast<unsigned char>(area + 1); }

// Recast objects must go back through the free function of their own type. With one overload per
// type, each early return in Build releases whatever stages exist by then.
struct RecastDeleter {
  void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
  void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
  void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
  void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
  void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};
template <class T>
using RecastPtr = std::unique_ptr<T, RecastDeleter>;

// Keeps what the voxeliser complains about, so a failed build can say why in one line.
class BuildContext : public rcContext {
 public:
  // Passing true switches on both logging and timing. Logging has to stay on or doLog is never
  // called; the timers are not read, so they go off again.
  BuildContext() : rcContext(true) { enableTimer(false); }
  std::string errors;

 protected:
  void doLog(const rcLogCategory category, const char* msg, const int len) override {
    if (category != RC_LOG_ERROR) return;
    if (!errors.empty()) errors += "; ";
    // A negative length cast to size_t would become a huge count, so it is raised to 0 first.
    errors.append(msg, static_cast<size_t>(std::max(len, 0)));
  }
};

const float* Floats(const Vec3& v) { return &v.x; }
float* Floats(Vec3& v) { return &v.x; }

// Counts triangles whose unit normal has a y above minUpY, the cosine of the steepest slope. For
// 45 degrees that is about 0.707: a level floor (1) counts, a wall (0) or ceiling (-1) does not.
// Build repeats this test when it tags triangles, so the two must stay alike. Indices are used
// unchecked, so ValidGeometry has to pass first.
int WalkableTriangleCount(const NavSourceGeometry& g, float minUpY) {
  int count = 0;
  for (size_t t = 0; t + 2 < g.triangles.size(); t += 3) {
    const Vec3& a = g.vertices[g.triangles[t]];
    const Vec3 n =
        glm::cross(g.vertices[g.triangles[t + 1]] - a, g.vertices[g.triangles[t + 2]] - a);
    const float len = glm::length(n);
    // A triangle without area has a zero-length normal; testing len first avoids dividing by 0.
    if (len > 0 && n.y / len > minUpY) ++count;
  }
  return count;
}

// Checks what Build later relies on without looking: the area fits a flag bit, indices come in
// threes and each one addresses a vertex. Only the first problem is reported. An empty triangle
// list passes, and Build skips it.
bool ValidGeometry(const NavSourceGeometry& g, std::string& problem) {
  if (g.area < 0 || g.area >= NavAreas::kMaxAreas) {
    problem = Format("area {0} is outside 0 to {1}", g.area, NavAreas::kMaxAreas - 1);
    return false;
  }
  if (g.triangles.size() % 3 != 0) {
    problem = Format("{0} triangle indices, not a multiple of 3", g.triangles.size());
    return false;
  }
  for (const Vec3& v : g.vertices) {
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) {
      problem = "a vertex is not finite";
      return false;
    }
  }
  for (int i : g.triangles) {
    if (i < 0 || static_cast<size_t>(i) >= g.vertices.size()) {
      problem = Format("triangle index {0} is outside the {1} vertices", i, g.vertices.size());
      return false;
    }
  }
  return true;
}

}  // namespace

const char* ToString(NavPathStatus status) {
  switch (status) {
    case NavPathStatus::Complete:
      return "Complete";
    case NavPathStatus::Partial:
      return "Partial";
    case NavPathStatus::Invalid:
      return "Invalid";
  }
  // Reached only by a value that is none of the enumerators, for example one cast from an integer.
  return "Invalid";
}

// Adds up the straight pieces between neighbouring corners: (0,0,0), (3,0,0), (3,0,4) gives 3 + 4
// = 7. Starting at index 1 makes an empty path or a single corner 0 long.
float NavPath::Length() const {
  float length = 0;
  for (size_t i = 1; i < corners.size(); ++i) length += glm::distance(corners[i - 1], corners[i]);
  return length;
}

// Returns the first problem found. The tests are written as !(v > 0) rather than v <= 0 because
// NaN fails every comparison and is refused this way too.
std::string NavMeshSettings::Validate() const {
  const float positive[] = {cellSize,     cellHeight,    agentHeight, snapHorizontal,
                            snapVertical, maxEdgeLength, maxEdgeError};
  for (float v : positive)
    if (!(v > 0) || !std::isfinite(v))
      return "cell sizes, agent height, snap extents and edge limits must be above 0";
  const float nonNegative[] = {agentRadius,     agentClimb,           minRegionArea,
                               mergeRegionArea, detailSampleDistance, detailSampleMaxError};
  for (float v : nonNegative)
    if (!(v >= 0) || !std::isfinite(v))
      return "agent radius, climb, region areas and detail settings must be at least 0";
  // At 90 degrees the cosine used by Build falls to about 0, where upright walls are on the verge
  // of counting as floor; beyond that, triangles facing down would pass.
  if (!(agentMaxSlope >= 0 && agentMaxSlope < 90))
    return "the maximum slope must be 0 to 89 degrees";
  // The search spreads its nodes over a quarter as many hash buckets: fewer than 4 nodes
  // leave it none, and the first query would read outside them.
  if (maxSearchNodes < 4 || maxSearchNodes > 65535) return "search nodes must be 4 to 65535";
  // Build sizes the polygon buffer by this number, and queries need at least one entry to write
  // to.
  if (maxPathPolygons < 1 || maxPathPolygons > 65535) return "path polygons must be 1 to 65535";
  if (maxGridColumns < 1) return "the grid must allow at least one column";
  return {};
}

// Owns the Detour mesh and its query, which are set together at the end of Build and dropped
// together in Release. The filter and buffers are mutable because const queries use them as
// scratch space; their contents mean nothing between calls, except for the area costs in the
// filter.
struct NavMesh::Impl {
  dtNavMesh* mesh = nullptr;
  dtNavMeshQuery* query = nullptr;
  int polygonCount = 0;
  mutable dtQueryFilter filter;
  mutable std::vector<dtPolyRef> polys;
  mutable std::vector<Vec3> straight;

  ~Impl() { Release(); }
  // The query goes first because it points into the mesh. Resetting the pointers lets this run
  // again, as it does when the destructor follows Clear; Detour's free functions ignore null.
  void Release() {
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(mesh);
    query = nullptr;
    mesh = nullptr;
    polygonCount = 0;
  }
  // Null when the mask lets nothing through.
  const dtQueryFilter* Filter(int areaMask) const {
    // Polygon flags have 16 bits, so higher mask bits are cut off: kAllAreas (-1) becomes 0xffff,
    // while a mask of only 1 << 16 becomes 0 and lets nothing through.
    const auto flags = static_cast<unsigned short>(static_cast<unsigned>(areaMask) & 0xffffu);
    if (!flags) return nullptr;
    // All queries share this filter, so both flag sets are written each time; otherwise the mask
    // of the previous query would carry over.
    filter.setIncludeFlags(flags);
    filter.setExcludeFlags(0);
    return &filter;
  }
  // The area stored in the polygon is already in NavAreas numbering, since Build converts it
  // before packing. A reference the mesh does not accept gives -1.
  int AreaOf(dtPolyRef ref) const {
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    if (dtStatusFailed(mesh->getTileAndPolyByRef(ref, &tile, &poly))) return -1;
    return poly->getArea();
  }
};

// Costs are held twice: _areaCosts answers GetAreaCost and the filter feeds the search. Each
// change must reach both.
NavMesh::NavMesh() : _impl(std::make_unique<Impl>()) {
  std::fill(std::begin(_areaCosts), std::end(_areaCosts), 1.0f);
  for (int a = 0; a < NavAreas::kMaxAreas; ++a) _impl->filter.setAreaCost(a, _areaCosts[a]);
}

NavMesh::~NavMesh() = default;

bool NavMesh::HasMesh() const { return _impl->mesh != nullptr; }
int NavMesh::PolygonCount() const { return _impl->polygonCount; }
// Null while there is no mesh. The pointer dies at the next Build or Clear, so a holder has to
// compare Generation() before using it.
dtNavMesh* NavMesh::DetourMesh() const { return _impl->mesh; }

// The generation rises even if there was nothing to release, so an unchanged number proves that
// the mesh is the same one.
void NavMesh::Clear() {
  _impl->Release();
  ++_generation;
}

void NavMesh::SetAreaCost(int area, float cost) {
  if (area < 0 || area >= NavAreas::kMaxAreas) {
    Log::Warning(Format("[NavMesh] No area {0}; its cost stays unset", area));
    return;
  }
  // The search estimates the remaining cost from the straight-line distance. An area cheaper than
  // 1 per metre could make that estimate too high, and the search could then settle on a path that
  // is not the cheapest. The negated test also refuses NaN.
  if (!(cost >= 1) || !std::isfinite(cost)) {
    Log::Warning(
        Format("[NavMesh] Cost {0} for area \"{1}\" refused: costs are 1 or more, so "
               "paths stay the cheapest ones",
               cost, NavAreas::GetAreaName(area)));
    return;
  }
  _areaCosts[area] = cost;
  _impl->filter.setAreaCost(area, cost);
}

// 0 marks a number outside the areas; it cannot be a real cost, as SetAreaCost takes nothing below
// 1.
float NavMesh::GetAreaCost(int area) const {
  return area >= 0 && area < NavAreas::kMaxAreas ? _areaCosts[area] : 0.0f;
}

// Gathers the geometry of the sources and passes it to Build. A source that cannot supply any
// costs a warning, not the whole build. Build runs even with an empty list, so the previous
// scene's mesh is dropped in that case as well.
bool NavMesh::BuildForScene(Scene& scene, const NavMeshSettings& settings) {
  std::vector<NavMeshSource*> sources;
  scene.FindObjectsOfType(sources, /*includeInactive=*/false);
  std::vector<NavSourceGeometry> geometry;
  geometry.reserve(sources.size());
  std::string problem;
  for (const NavMeshSource* source : sources) {
    if (!source->IsActiveAndEnabled()) continue;
    if (!source->AppendGeometry(geometry, problem)) {
      Log::Warning(
          Format("[NavMesh] \"{0}\" in scene \"{1}\" is left out of the navigation "
                 "mesh: {2}",
                 source->gameObject().Name(), scene.Name(), problem));
    }
  }
  return Build(geometry, settings, scene.Name());
}

bool NavMesh::Build(const std::vector<NavSourceGeometry>& sources, const NavMeshSettings& settings,
                    std::string_view sceneName) {
  // Whatever happens, the old mesh belongs to the house that was there before.
  Clear();
  // Stored before the first check, so Settings() and SceneName() describe the latest attempt even
  // when it fails. Path and ray queries later take their snap extents from this copy.
  _settings = settings;
  _sceneName = std::string(sceneName);

  // Has to precede the arithmetic below, which divides by the cell sizes.
  if (std::string bad = settings.Validate(); !bad.empty()) {
    Log::Error(Format("[NavMesh] Settings for scene \"{0}\" refused: {1}", sceneName, bad));
    return false;
  }

  const float minUpY = std::cos(settings.agentMaxSlope * kDeg2Rad);
  // The box starts inside out, so the first vertex replaces both ends.
  Vec3 bmin(FLT_MAX), bmax(-FLT_MAX);
  int walkableTriangles = 0;
  std::vector<const NavSourceGeometry*> usable;
  std::string problem;
  for (const NavSourceGeometry& g : sources) {
    if (!ValidGeometry(g, problem)) {
      Log::Warning(
          Format("[NavMesh] \"{0}\" in scene \"{1}\" is left out of the navigation mesh: "
                 "{2}",
                 g.name, sceneName, problem));
      continue;
    }
    if (g.triangles.empty()) continue;
    // Kept as pointers into sources, which stays unchanged during the build. A source that gets
    // here has at least one vertex, because its triangles index valid ones; the rasterising loop
    // relies on that when it calls front().
    usable.push_back(&g);
    // Going through the indices rather than the vertex list keeps unused vertices from stretching
    // the grid. Blocking geometry counts towards the bounds too.
    for (int i : g.triangles) {
      bmin = glm::min(bmin, g.vertices[i]);
      bmax = glm::max(bmax, g.vertices[i]);
    }
    if (NavAreas::IsWalkable(g.area)) walkableTriangles += WalkableTriangleCount(g, minUpY);
  }
  // Scenes with nothing to walk on leave here, before any grid is allocated.
  if (walkableTriangles == 0) {
    Log::Warning(
        Format("[NavMesh] Scene \"{0}\" has no walkable geometry; paths cannot be found "
               "there",
               sceneName));
    return false;
  }

  const float cs = settings.cellSize;
  const float ch = settings.cellHeight;
  // Room above the highest floor for the agent, so head room is judged against open air.
  bmax.y += settings.agentHeight;
  int width = 0;
  int height = 0;
  rcCalcGridSize(Floats(bmin), Floats(bmax), cs, &width, &height);
  // Multiplied as doubles because the product can exceed an int: 50000 x 50000 cells is 2.5
  // billion. With 0.1 m cells, 100 x 100 m needs 1 million columns and fits the default limit of
  // 4194304; 300 x 300 m needs 9 million and is refused. At 0.05 m per layer, 8000 layers are 400
  // m of height.
  const double columns = static_cast<double>(width) * static_cast<double>(height);
  const double layers = (bmax.y - bmin.y) / ch;
  if (columns > static_cast<double>(settings.maxGridColumns) || layers > 8000) {
    Log::Error(
        Format("[NavMesh] Scene \"{0}\" spans {1} x {2} x {3} m, too large for cells of {4} "
               "x {5} m; no navigation mesh built",
               sceneName, bmax.x - bmin.x, bmax.y - bmin.y, bmax.z - bmin.z, cs, ch));
    return false;
  }

  // Rounding goes against the agent, so cells never make it smaller or more able than it is. With
  // the default cells, a height of 1.82 m takes 37 layers, a climb of 0.42 m only 8, and a radius
  // of 0.25 m takes 3 cells.
  const int walkableHeight = static_cast<int>(std::ceil(settings.agentHeight / ch));
  const int walkableClimb = static_cast<int>(std::floor(settings.agentClimb / ch));
  const int walkableRadius = static_cast<int>(std::ceil(settings.agentRadius / cs));

  BuildContext ctx;
  // Always returns false, so a stage can report and leave in one statement. Whatever Recast logged
  // as an error follows after a colon.
  auto fail = [&](std::string_view stage) {
    Log::Error(Format("[NavMesh] Building the navigation mesh of scene \"{0}\" failed while {1}{2}",
                      sceneName, stage, ctx.errors.empty() ? std::string() : ": " + ctx.errors));
    return false;
  };

  RecastPtr<rcHeightfield> solid(rcAllocHeightfield());
  if (!solid ||
      !rcCreateHeightfield(&ctx, *solid, width, height, Floats(bmin), Floats(bmax), cs, ch))
    return fail("allocating the voxel grid");

  std::vector<unsigned char> areas;
  for (const NavSourceGeometry* g : usable) {
    const int count = static_cast<int>(g->triangles.size() / 3);
    // The vector is reused, so this also wipes the tags of the previous source. Triangles left at
    // the null area, whether too steep, facing down or of a blocking area, are still rasterised
    // and act as obstacles.
    areas.assign(static_cast<size_t>(count), RC_NULL_AREA);
    if (NavAreas::IsWalkable(g->area)) {
      for (int t = 0; t < count; ++t) {
        const Vec3& a = g->vertices[g->triangles[3 * t]];
        const Vec3 n = glm::cross(g->vertices[g->triangles[3 * t + 1]] - a,
                                  g->vertices[g->triangles[3 * t + 2]] - a);
        const float len = glm::length(n);
        if (len > 0 && n.y / len > minUpY) areas[t] = VoxelArea(g->area);
      }
    }
    // Where two surfaces meet within a step, the higher area number wins, so a walkway laid
    // on a floor marks that part of the floor.
    if (!rcRasterizeTriangles(&ctx, Floats(g->vertices.front()),
                              static_cast<int>(g->vertices.size()), g->triangles.data(),
                              areas.data(), count, *solid, walkableClimb))
      return fail(Format("voxelising \"{0}\"", g->name));
  }

  // The order matters. The first filter makes low obstacles within climbing height walkable, which
  // would undo the ledge filter if it ran later. The ledge filter then drops spans beside a fall
  // deeper than the climb, and the last one drops spans without head room.
  rcFilterLowHangingWalkableObstacles(&ctx, walkableClimb, *solid);
  rcFilterLedgeSpans(&ctx, walkableHeight, walkableClimb, *solid);
  rcFilterWalkableLowHeightSpans(&ctx, walkableHeight, *solid);

  RecastPtr<rcCompactHeightfield> chf(rcAllocCompactHeightfield());
  if (!chf || !rcBuildCompactHeightfield(&ctx, walkableHeight, walkableClimb, *solid, *chf))
    return fail("compacting the voxel grid");
  // The later stages read only the compact grid; freeing this one now lowers the peak memory use.
  solid.reset();
  // Shrinks the floor by the agent's radius. The polygons then show where the agent's centre may
  // be, so a path along their edge still keeps the body off the wall.
  if (!rcErodeWalkableArea(&ctx, walkableRadius, *chf)) return fail("keeping clear of walls");
  // Region building grows its regions from this field, so it has to be computed first, and after
  // the erosion that changes the floor's edges.
  if (!rcBuildDistanceField(&ctx, *chf)) return fail("measuring distances to walls");
  // Square metres become cell counts: with 0.25 m cells a cell covers 0.0625 square metres, so 1
  // square metre is 16 cells.
  const int minRegion = static_cast<int>(settings.minRegionArea / (cs * cs));
  const int mergeRegion = static_cast<int>(settings.mergeRegionArea / (cs * cs));
  if (!rcBuildRegions(&ctx, *chf, 0, minRegion, mergeRegion)) return fail("dividing the floor");

  RecastPtr<rcContourSet> contours(rcAllocContourSet());
  // The edge error is already in cells, while the edge length is in metres and needs converting:
  // 12 m at 0.25 m per cell is 48.
  if (!contours || !rcBuildContours(&ctx, *chf, settings.maxEdgeError,
                                    static_cast<int>(settings.maxEdgeLength / cs), *contours))
    return fail("tracing outlines");
  RecastPtr<rcPolyMesh> poly(rcAllocPolyMesh());
  if (!poly || !rcBuildPolyMesh(&ctx, *contours, DT_VERTS_PER_POLYGON, *poly))
    return fail("making polygons");
  RecastPtr<rcPolyMeshDetail> detail(rcAllocPolyMeshDetail());
  // These two settings are in cells but the call wants metres: by default 6 x 0.1 = 0.6 m between
  // samples and 1 x 0.05 = 0.05 m of height error.
  if (!detail || !rcBuildPolyMeshDetail(&ctx, *poly, *chf, settings.detailSampleDistance * cs,
                                        settings.detailSampleMaxError * ch, *detail))
    return fail("adding height detail");

  // Triangles can pass the slope test and still leave no floor once head room, wall clearance and
  // minimum region size are applied. Detour would refuse to pack zero polygons, so this is caught
  // first and reported as a warning.
  if (poly->npolys == 0) {
    Log::Warning(
        Format("[NavMesh] Scene \"{0}\" has no walkable geometry: its {1} walkable "
               "triangles leave no floor that an agent of radius {2} m and height {3} m "
               "can stand on; paths cannot be found there",
               sceneName, walkableTriangles, settings.agentRadius, settings.agentHeight));
    return false;
  }

  // Goes back from voxel areas to NavAreas numbers and sets the bit that filters test: voxel area
  // 3 becomes area 2, the walkway, with flag 4. A polygon whose flags stayed 0 would match no mask
  // and be invisible to queries.
  for (int i = 0; i < poly->npolys; ++i) {
    const int voxel = poly->areas[i];
    const int area = voxel >= 1 && voxel <= NavAreas::kMaxAreas ? voxel - 1 : NavAreas::kWalkable;
    poly->areas[i] = static_cast<unsigned char>(area);
    poly->flags[i] = static_cast<unsigned short>(NavAreas::Mask(area));
  }

  dtNavMeshCreateParams params;
  // Fields not assigned below stay 0, which means no off-mesh connections and a single tile at the
  // grid's beginning.
  std::memset(&params, 0, sizeof(params));
  params.verts = poly->verts;
  params.vertCount = poly->nverts;
  params.polys = poly->polys;
  params.polyAreas = poly->areas;
  params.polyFlags = poly->flags;
  params.polyCount = poly->npolys;
  params.nvp = poly->nvp;
  params.detailMeshes = detail->meshes;
  params.detailVerts = detail->verts;
  params.detailVertsCount = detail->nverts;
  params.detailTris = detail->tris;
  params.detailTriCount = detail->ntris;
  // Detour takes the agent's size in metres, unlike the cell counts given to Recast above.
  params.walkableHeight = settings.agentHeight;
  params.walkableRadius = settings.agentRadius;
  params.walkableClimb = settings.agentClimb;
  rcVcopy(params.bmin, poly->bmin);
  rcVcopy(params.bmax, poly->bmax);
  params.cs = cs;
  params.ch = ch;
  // The tree speeds up the box lookup behind findNearestPoly, which every query starts with.
  params.buildBvTree = true;

  unsigned char* data = nullptr;
  int dataSize = 0;
  if (!dtCreateNavMeshData(&params, &data, &dataSize))
    return fail(Format("packing {0} polygons with {1} corners", poly->npolys, poly->nverts));

  dtNavMesh* mesh = dtAllocNavMesh();
  if (!mesh) {
    dtFree(data);
    return fail("allocating the mesh");
  }
  // With DT_TILE_FREE_DATA the mesh frees the data itself, but only after a successful init. On
  // failure the buffer still belongs to this function and is freed separately.
  if (dtStatusFailed(mesh->init(data, dataSize, DT_TILE_FREE_DATA))) {
    dtFree(data);
    dtFreeNavMesh(mesh);
    return fail("loading the mesh");
  }
  dtNavMeshQuery* query = dtAllocNavMeshQuery();
  // The mesh owns the data by now, so freeing the mesh is enough; the query may be null here.
  if (!query || dtStatusFailed(query->init(mesh, settings.maxSearchNodes))) {
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(mesh);
    return fail("preparing queries");
  }
  _impl->mesh = mesh;
  _impl->query = query;
  _impl->polygonCount = poly->npolys;
  // Sized once here so that queries need not allocate. The corner buffer has two more entries,
  // leaving room for the start and end points.
  _impl->polys.assign(static_cast<size_t>(settings.maxPathPolygons), 0);
  _impl->straight.assign(static_cast<size_t>(settings.maxPathPolygons) + 2, Vec3(0));
  Log::Info(
      Format("[NavMesh] Scene \"{0}\": navigation mesh of {1} polygons", sceneName, poly->npolys));
  return true;
}

// Finds a corridor of polygons between the snapped ends, then pulls a line of corners through it.
// If the corridor stops short of the target, a better end is chosen among the polygons reached and
// the search runs again. The output is reset first, so each early return leaves Invalid and no
// corners.
NavPathStatus NavMesh::CalculatePath(const Vec3& from, const Vec3& to, int areaMask,
                                     NavPath& out) const {
  out.corners.clear();
  out.status = NavPathStatus::Invalid;
  const Impl& m = *_impl;
  const dtQueryFilter* filter = m.Filter(areaMask);
  if (!m.query || !filter) return out.status;

  const Vec3 extents(_settings.snapHorizontal, _settings.snapVertical, _settings.snapHorizontal);
  dtPolyRef startRef = 0;
  dtPolyRef endRef = 0;
  Vec3 start(0), end(0);
  m.query->findNearestPoly(Floats(from), Floats(extents), filter, &startRef, Floats(start));
  if (!startRef) return out.status;
  m.query->findNearestPoly(Floats(to), Floats(extents), filter, &endRef, Floats(end));
  if (!endRef) return out.status;

  int polyCount = 0;
  const dtStatus found =
      m.query->findPath(startRef, endRef, Floats(start), Floats(end), filter, m.polys.data(),
                        &polyCount, static_cast<int>(m.polys.size()));
  if (dtStatusFailed(found) || polyCount == 0) return out.status;

  // Worked out now because the second search overwrites both the buffer and its count.
  const bool partial = m.polys[static_cast<size_t>(polyCount - 1)] != endRef ||
                       dtStatusDetail(found, DT_PARTIAL_RESULT);
  Vec3 target = end;
  if (m.polys[static_cast<size_t>(polyCount - 1)] != endRef) {
    // The search gives up at the polygon whose entry point looked closest, which can be the
    // wrong side of an obstacle. Every polygon it reached is in its node pool: end at the
    // point of those truly closest to the target.
    const dtNodePool* pool = m.query->getNodePool();
    // The pool still holds the first search here; the next findPath clears it, so this scan has to
    // finish before that.
    dtPolyRef best = 0;
    float bestDistance = FLT_MAX;
    Vec3 point(0);
    // Node indices start at 1, as Detour keeps 0 for no node.
    for (int i = 1; i <= pool->getNodeCount(); ++i) {
      const dtNode* node = pool->getNodeAtIdx(static_cast<unsigned>(i));
      if (!node || !node->id) continue;
      if (dtStatusFailed(
              m.query->closestPointOnPoly(node->id, Floats(end), Floats(point), nullptr)))
        continue;
      const float d = glm::distance(point, end);
      if (d < bestDistance) {
        bestDistance = d;
        best = node->id;
        target = point;
      }
    }
    if (!best) return out.status;
    const dtStatus again =
        m.query->findPath(startRef, best, Floats(start), Floats(target), filter, m.polys.data(),
                          &polyCount, static_cast<int>(m.polys.size()));
    if (dtStatusFailed(again) || polyCount == 0) return out.status;
    // The corridor can end early again: if it takes 300 polygons and the buffer holds 256, only
    // the first 256 are kept. The target then moves to the point of the last kept polygon closest
    // to the wanted end, so the corners do not aim beyond the corridor.
    if (m.polys[static_cast<size_t>(polyCount - 1)] != best)
      m.query->closestPointOnPoly(m.polys[static_cast<size_t>(polyCount - 1)], Floats(end),
                                  Floats(target), nullptr);
  }

  int cornerCount = 0;
  const dtStatus straight = m.query->findStraightPath(
      Floats(start), Floats(target), m.polys.data(), polyCount, Floats(m.straight.front()), nullptr,
      nullptr, &cornerCount, static_cast<int>(m.straight.size()));
  if (dtStatusFailed(straight) || cornerCount == 0) return out.status;

  out.corners.assign(m.straight.begin(), m.straight.begin() + cornerCount);
  // Only a path that truly ends at the target is complete: corners cut short by the buffer
  // stop somewhere on the way.
  const bool cut =
      dtStatusDetail(straight, DT_BUFFER_TOO_SMALL) || dtStatusDetail(straight, DT_PARTIAL_RESULT);
  out.status = partial || cut ? NavPathStatus::Partial : NavPathStatus::Complete;
  return out.status;
}

bool NavMesh::SamplePosition(const Vec3& point, float maxDistance, int areaMask,
                             NavHit& out) const {
  // Clears any earlier result, so a false return leaves no hit and area -1.
  out = NavHit{};
  const Impl& m = *_impl;
  const dtQueryFilter* filter = m.Filter(areaMask);
  if (!m.query || !filter || !(maxDistance > 0) || !std::isfinite(maxDistance)) return false;
  const Vec3 extents(maxDistance);
  dtPolyRef ref = 0;
  Vec3 nearest(0);
  m.query->findNearestPoly(Floats(point), Floats(extents), filter, &ref, Floats(nearest));
  if (!ref) return false;
  const float distance = glm::distance(point, nearest);
  // The lookup searches a box, whose corners lie farther away than maxDistance. With a limit of 1,
  // a point 0.9 off along both x and z is inside the box but about 1.27 away, and is refused here.
  if (distance > maxDistance) return false;
  out.hit = true;
  out.position = nearest;
  out.distance = distance;
  out.area = m.AreaOf(ref);
  return true;
}

// The output starts as stopped at from with distance 0, so the early returns for a missing mesh,
// an empty mask or a start off the mesh need no more work.
bool NavMesh::Raycast(const Vec3& from, const Vec3& to, int areaMask, NavHit& out) const {
  out = NavHit{};
  out.position = from;
  out.hit = true;
  const Impl& m = *_impl;
  const dtQueryFilter* filter = m.Filter(areaMask);
  if (!m.query || !filter) return true;
  const Vec3 extents(_settings.snapHorizontal, _settings.snapVertical, _settings.snapHorizontal);
  dtPolyRef startRef = 0;
  Vec3 start(0);
  m.query->findNearestPoly(Floats(from), Floats(extents), filter, &startRef, Floats(start));
  if (!startRef) return true;

  float t = 0;
  Vec3 normal(0);
  int visited = 0;
  const dtStatus status =
      m.query->raycast(startRef, Floats(start), Floats(to), filter, &t, Floats(normal),
                       m.polys.data(), &visited, static_cast<int>(m.polys.size()));
  if (dtStatusFailed(status) || visited == 0) {
    out.position = start;
    out.area = m.AreaOf(startRef);
    return true;
  }
  const dtPolyRef last = m.polys[static_cast<size_t>(visited - 1)];
  // Detour sets t to FLT_MAX when the ray reaches its end. Otherwise t is the fraction covered:
  // from x = 0 to x = 4, a t of 0.25 stops at x = 1.
  const bool blocked = t != FLT_MAX;
  Vec3 position = blocked ? start + (to - start) * t : to;
  float h = 0;
  // The ray travels in the horizontal plane only, so the height comes from the polygon it ended
  // on. If that lookup fails, the height along the line stays.
  if (dtStatusSucceed(m.query->getPolyHeight(last, Floats(position), &h))) position.y = h;
  out.hit = blocked;
  out.position = position;
  // Measured from the snapped start, not from the point the caller passed.
  out.distance = glm::distance(start, position);
  out.area = m.AreaOf(last);
  return blocked;
}

}  // namespace engine
