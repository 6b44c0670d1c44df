#pragma once
// The authored route of a group of visitors: world points laid down in the editor. The
// drawer's own position is where the route begins; the points follow in order. Visitors never
// run these points as they stand: each PathProvider thins them and threads them through the
// navigation mesh.
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/resources/archive.h"

namespace dusk {

class PathDrawer final : public engine::Component {
 public:
  const std::vector<engine::Vec3>& GetPath() const { return _path; }
  // Later providers read the new points; providers that computed their path already keep it.
  void OverridePath(std::vector<engine::Vec3> path) { _path = std::move(path); }

  void Serialize(engine::Archive& ar) {
    ar.Field("path", _path);
    // Only the editor's drawing tool reads these; kept so content round-trips.
    ar.Field("snapToFloor", _snapToFloor);
    ar.Field("gizmoColor", _gizmoColor);
  }

 private:
  std::vector<engine::Vec3> _path;
  bool _snapToFloor = true;
  engine::Color _gizmoColor{1, 0.8f, 0.2f, 1};
};

}  // namespace dusk
