#pragma once
// The path one visitor runs, worked out once from an authored drawer: the drawer's points
// are thinned, framed by the drawer's own position and the exit point, and threaded leg by
// leg through the walkable area of the navigation mesh. Points the mesh cannot reach are left
// out, so a badly placed point costs a detour, never a visitor stuck in a wall.
//
// A provider is shared: copies made by a gate and visitors sent through a portal run the
// provider they were handed, each with its own sideways offset.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "stage/visitor/running/path_drawer.h"

namespace engine {
class NavMesh;
}

namespace dusk {

class PathProvider {
 public:
  explicit PathProvider(PathDrawer* drawer);
  PathProvider(const PathProvider&) = delete;
  PathProvider& operator=(const PathProvider&) = delete;

  // The last point of the path. Must come before the first GetPath to take part.
  void SetExitPoint(const engine::Vec3& exitPoint);
  bool HasExitPoint() const { return _hasExitPoint; }

  // Computed at the first call against the navigation mesh of the loaded house, then only read.
  const std::vector<engine::Vec3>& GetPath();
  // The same against a given mesh (tests, tools).
  const std::vector<engine::Vec3>& GetPath(const engine::NavMesh& mesh);
  bool IsComputed() const { return _computed; }

  // A new list: the computed path moved sideways. `offset` is read relative to the direction
  // of travel: (1, 0, 0) moves every point one unit to its left, (-1, 0, 0) one unit to its
  // right. The computed path itself stays as it is.
  //
  // Moved points must stay where a visitor can run and the path must still end in the exit:
  // a point pushed off the walkable area comes back to the nearest walkable point (or, with
  // none near, to the point it was moved from), and a path that ends at its exit point keeps
  // that end unmoved, so a copy beside the visitor leaves through the exit as the visitor does.
  std::vector<engine::Vec3> GetPathWithOffset(const engine::Vec3& offset);
  std::vector<engine::Vec3> GetPathWithOffset(const engine::Vec3& offset,
                                              const engine::NavMesh& mesh);

  PathDrawer* Drawer() const { return _pathDrawer.Get(); }

  // The authored points after thinning: index 0, every third index and the last one.
  static std::vector<engine::Vec3> Thin(const std::vector<engine::Vec3>& points);
  // `path` moved sideways by `offset`, as GetPathWithOffset describes.
  static std::vector<engine::Vec3> Offset(const std::vector<engine::Vec3>& path,
                                          const engine::Vec3& offset);

 private:
  void Compute(const engine::NavMesh& mesh);
  std::string DrawerName() const;

  engine::Handle<PathDrawer> _pathDrawer;
  engine::Vec3 _exitPoint{0, 0, 0};
  bool _hasExitPoint = false;
  std::vector<engine::Vec3> _cachedPath;
  bool _computed = false;
  bool _reachesExit = false;  // the last leg of the computed path ends at the exit point
};

}  // namespace dusk
