#pragma once
// The navigation mesh of a house: built once from the walkable geometry of its scene, then
// asked for paths along the floor. Building voxelises the geometry, keeps what an agent of
// the configured size can stand on and reach (slope, step height, head room, clearance from
// walls) and turns it into polygons tagged with their area; queries run on those polygons.
//
// Queries reuse buffers owned by the mesh, so they allocate nothing once a path's corner list
// has grown to size, and they are not for use from two threads at once.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/nav/nav_areas.h"

class dtNavMesh;  // opaque here: only engine/nav sees the navigation libraries

namespace engine {

class Scene;
namespace nav {
class CrowdBaseline;
}

// Sizes are in metres, angles in degrees. The defaults suit human-sized visitors in rooms a
// few metres across.
struct NavMeshSettings {
  // Voxel size. About a third of the agent radius keeps doorways and corners true to within a
  // few centimetres; smaller costs build time and memory, not query time.
  float cellSize = 0.1f;
  float cellHeight = 0.05f;
  float agentRadius = 0.3f;
  float agentHeight = 1.8f;
  // The highest step an agent walks up.
  float agentClimb = 0.4f;
  float agentMaxSlope = 45.0f;
  // Patches cut off from everything else and smaller than this are dropped (table tops,
  // window sills); square metres.
  float minRegionArea = 1.0f;
  // Patches smaller than this are merged into a neighbour to keep the polygon count down.
  float mergeRegionArea = 4.0f;
  float maxEdgeLength = 12.0f;
  // How far polygon outlines may stray from the voxel outline, in cells.
  float maxEdgeError = 1.3f;
  // Height detail: sampling distance and allowed height error, in cells.
  float detailSampleDistance = 6.0f;
  float detailSampleMaxError = 1.0f;
  // How far from the mesh a query point may lie and still count as on it: half extents of the
  // box searched around the point, sideways and up or down.
  float snapHorizontal = 1.0f;
  float snapVertical = 1.0f;
  // Bounds of one query's search (at least 4 nodes); a path longer than maxPathPolygons
  // polygons, or one the search runs out of nodes for, comes back partial.
  int maxSearchNodes = 2048;
  int maxPathPolygons = 256;
  // The voxel grid of one build may hold at most this many columns; a scene that needs more
  // is refused rather than eating the memory of the device.
  int64_t maxGridColumns = int64_t{2048} * 2048;

  // Empty when usable, else what is wrong.
  std::string Validate() const;
};

// World-space triangles of one piece of geometry.
struct NavSourceGeometry {
  std::string name;  // for messages
  int area = NavAreas::kWalkable;
  std::vector<Vec3> vertices;
  // Three indices per triangle. A triangle faces up, and can be walked on, when
  // (b - a) x (c - a) points up; triangles facing down or too steep only block.
  std::vector<int> triangles;
};

enum class NavPathStatus {
  Complete,  // ends at the target
  Partial,   // the target cannot be reached; ends at the reachable point closest to it
  Invalid,   // no path: no mesh, or a point too far from any allowed area
};

const char* ToString(NavPathStatus status);

struct NavPath {
  NavPathStatus status = NavPathStatus::Invalid;
  // Where the path turns, from the start to the end, both on the mesh: walking straight from
  // each corner to the next stays on the allowed areas.
  std::vector<Vec3> corners;

  float Length() const;
};

struct NavHit {
  bool hit = false;
  Vec3 position{0};
  float distance = 0;
  int area = -1;
};

class NavMesh {
 public:
  NavMesh();
  ~NavMesh();
  NavMesh(const NavMesh&) = delete;
  NavMesh& operator=(const NavMesh&) = delete;

  // Replaces the mesh with one built from `sources`. With nothing walkable in them the mesh is
  // left empty, one warning names `sceneName`, and false comes back; queries then fail. Bad
  // settings or a build error also leave it empty, with an error.
  bool Build(const std::vector<NavSourceGeometry>& sources, const NavMeshSettings& settings = {},
             std::string_view sceneName = "(unnamed)");
  // Builds from every active, enabled NavMeshSource of the scene, in world space.
  bool BuildForScene(Scene& scene, const NavMeshSettings& settings = {});
  void Clear();

  bool HasMesh() const;
  int PolygonCount() const;
  // The scene the mesh was last built for, whether or not that gave a mesh.
  const std::string& SceneName() const { return _sceneName; }
  const NavMeshSettings& Settings() const { return _settings; }
  // Changes with every build and clear, so holders of per-mesh state can tell it is stale.
  uint64_t Generation() const { return _generation; }

  // Cost per metre of crossing an area, 1 by default; at least 1, so the search stays exact.
  void SetAreaCost(int area, float cost);
  float GetAreaCost(int area) const;

  // The corners of the cheapest path from `from` to `to` across the areas of `areaMask`.
  // Both points are first moved onto the nearest allowed polygon within the snap extents.
  NavPathStatus CalculatePath(const Vec3& from, const Vec3& to, int areaMask, NavPath& out) const;
  // The nearest point of an allowed area within `maxDistance` of `point`.
  bool SamplePosition(const Vec3& point, float maxDistance, int areaMask, NavHit& out) const;
  // Walks a straight line along the mesh from `from` towards `to`. True when something stops
  // it first (the edge of the allowed areas), with `out` saying where; false when `to` is in
  // plain sight. A start off the mesh counts as stopped where it stands.
  bool Raycast(const Vec3& from, const Vec3& to, int areaMask, NavHit& out) const;

 private:
  friend class nav::CrowdBaseline;
  struct Impl;

  dtNavMesh* DetourMesh() const;

  std::unique_ptr<Impl> _impl;
  NavMeshSettings _settings;
  std::string _sceneName;
  uint64_t _generation = 0;
  float _areaCosts[NavAreas::kMaxAreas];
};

}  // namespace engine
