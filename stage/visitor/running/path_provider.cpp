#include "stage/visitor/running/path_provider.h"

#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/nav/nav_areas.h"
#include "engine/nav/nav_mesh.h"
#include "engine/nav/nav_mesh_service.h"
#include "stage/visitor/running/running_crowd.h"

namespace dusk {

using engine::Vec3;

namespace {

constexpr const char* kWalkableArea = "Walkable";
// How much further than the offset a moved point looks for the floor.
constexpr float kSnapMargin = 0.5f;
// A moved point closer than this (sideways, squared) to the floor counts as on it.
constexpr float kOnFloorSqr = 0.01f * 0.01f;

}  // namespace

PathProvider::PathProvider(PathDrawer* drawer)
    : _pathDrawer(drawer ? drawer->HandleAs<PathDrawer>() : engine::Handle<PathDrawer>()) {}

void PathProvider::SetExitPoint(const Vec3& exitPoint) {
  _exitPoint = exitPoint;
  _hasExitPoint = true;
}

const std::vector<Vec3>& PathProvider::GetPath() {
  if (_computed) return _cachedPath;
  return GetPath(engine::Engine::Get().Service<engine::NavMeshService>().Mesh());
}

const std::vector<Vec3>& PathProvider::GetPath(const engine::NavMesh& mesh) {
  if (!_computed) Compute(mesh);
  return _cachedPath;
}

std::vector<Vec3> PathProvider::GetPathWithOffset(const Vec3& offset) {
  return GetPathWithOffset(offset, engine::Engine::Get().Service<engine::NavMeshService>().Mesh());
}

std::vector<Vec3> PathProvider::GetPathWithOffset(const Vec3& offset, const engine::NavMesh& mesh) {
  const std::vector<Vec3>& path = GetPath(mesh);
  std::vector<Vec3> moved = Offset(path, offset);
  if (moved.size() != path.size() || moved.empty()) return moved;
  // The exit lets out only what enters its volume; a copy whose path ended beside it would
  // finish running outside and never be counted, and its wave would never end.
  if (_reachesExit) moved.back() = path.back();
  if (!mesh.HasMesh()) return moved;

  const int areaMask = engine::NavAreas::Mask(engine::NavAreas::GetAreaFromName(kWalkableArea));
  // Far enough to find the floor the offset pushed the point off.
  const float reach = std::sqrt(glm::dot(offset, offset)) + kSnapMargin;
  engine::NavHit hit;
  for (size_t i = 0; i < moved.size(); ++i) {
    if (!mesh.SamplePosition(moved[i], reach, areaMask, hit)) {
      moved[i] = path[i];
      continue;
    }
    const Vec3 off = hit.position - moved[i];
    // On the floor already: kept exactly, heights included.
    if (off.x * off.x + off.z * off.z > kOnFloorSqr) moved[i] = hit.position;
  }
  return moved;
}

std::vector<Vec3> PathProvider::Thin(const std::vector<Vec3>& points) {
  std::vector<Vec3> kept;
  const size_t n = points.size();
  kept.reserve(n / 3 + 2);
  for (size_t i = 0; i < n; ++i)
    if (i % 3 == 0 || i + 1 == n) kept.push_back(points[i]);
  return kept;
}

std::vector<Vec3> PathProvider::Offset(const std::vector<Vec3>& path, const Vec3& offset) {
  const float distance = std::sqrt(glm::dot(offset, offset));
  if (path.empty() || !(distance > 1e-5f)) return path;
  std::vector<Vec3> moved;
  moved.reserve(path.size());
  // The rotation that turns the forward axis onto the offset, applied to each point's
  // backward direction (previous minus next): (1, 0, 0) turns backward into the left.
  const engine::Quat turn = glm::rotation(engine::kForward, offset / distance);
  const size_t n = path.size();
  for (size_t i = 0; i < n; ++i) {
    const Vec3& current = path[i];
    const Vec3& previous = i > 0 ? path[i - 1] : current;
    const Vec3& next = i + 1 < n ? path[i + 1] : current;
    Vec3 side = turn * (previous - next);
    side.y = 0;
    moved.push_back(current + NormalizedOrZero(side) * distance);
  }
  return moved;
}

std::string PathProvider::DrawerName() const {
  const PathDrawer* drawer = _pathDrawer.Get();
  return drawer ? drawer->gameObject().Name() : std::string("(no path drawer)");
}

void PathProvider::Compute(const engine::NavMesh& mesh) {
  _computed = true;
  _cachedPath.clear();
  _reachesExit = false;

  std::vector<Vec3> points;
  if (const PathDrawer* drawer = _pathDrawer.Get()) {
    points = Thin(drawer->GetPath());
    points.insert(points.begin(), drawer->transform().Position());
  } else {
    engine::Log::Error(
        "PathProvider: a visitor has no path drawer (missing or destroyed); it runs straight "
        "for the exit.");
  }
  if (_hasExitPoint) {
    points.push_back(_exitPoint);
  } else {
    engine::Log::Error(engine::Format(
        "PathProvider: the path of '{0}' was asked for before it was given an exit point; it "
        "ends at its last authored point.",
        DrawerName()));
  }
  if (points.empty()) return;

  const int area = engine::NavAreas::GetAreaFromName(kWalkableArea);
  const int areaMask = engine::NavAreas::Mask(area);
  engine::NavPath leg;
  const size_t last = points.size() - 1;
  size_t from = 0;
  for (size_t to = 1; to <= last && from < last; ++to) {
    // Only a leg that ends at its point counts: a point on ground the mesh cannot reach from
    // here is skipped, and the next one is tried from the same place.
    if (mesh.CalculatePath(points[from], points[to], areaMask, leg) !=
        engine::NavPathStatus::Complete)
      continue;
    for (const Vec3& corner : leg.corners)
      if (_cachedPath.empty() || corner != _cachedPath.back()) _cachedPath.push_back(corner);
    from = to;
  }
  // The exit point is the last point; a leg ending there means the path reaches the exit.
  _reachesExit = _hasExitPoint && from == last && !_cachedPath.empty();

  if (_cachedPath.empty() && points.size() > 1) {
    // Without a single leg there is nothing to follow on the floor (no mesh, or a start far
    // off it); running the authored points straight keeps the visitor in the game.
    engine::Log::Error(engine::Format(
        "PathProvider: no leg of the path of '{0}' lies on the walkable area of the navigation "
        "mesh{1}; it runs its authored points in straight lines.",
        DrawerName(), mesh.HasMesh() ? "" : " (the house has no navigation mesh)"));
    _cachedPath = std::move(points);
    _reachesExit = _hasExitPoint;
  } else if (_cachedPath.empty()) {
    _cachedPath = std::move(points);
    _reachesExit = _hasExitPoint;
  }
}

}  // namespace dusk
