#include "stage/testing/test_visitor_killer.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "stage/wave/visitor_placeholder.h"

namespace dusk {

bool TestVisitorKiller::Contains(const engine::Vec3& worldPoint) const {
  const engine::Vec3 local = transform().InverseTransformPoint(worldPoint) - _center;
  return std::fabs(local.x) <= _halfExtents.x && std::fabs(local.y) <= _halfExtents.y &&
         std::fabs(local.z) <= _halfExtents.z;
}

void TestVisitorKiller::FixedUpdate() {
  _candidates.clear();
  // Active ones only: the wave templates stand inactive and must never be touched.
  gameObject().GetScene().FindObjectsOfType(_candidates, /*includeInactive=*/false);
  for (VisitorPlaceholder* visitor : _candidates) {
    if (!visitor->IsAlive() || visitor->gameObject().IsDestroying()) continue;
    if (!Contains(visitor->transform().Position())) continue;
    // Kill() tells the wave manager at once, which may end the wave; the candidates were
    // gathered before, and a destroyed one is only marked, so the walk stays valid.
    if (visitor->Kill()) {
      ++_killCount;
      engine::Log::Debug(engine::Format("[TestVisitorKiller] {0} killed {1}", gameObject().Name(),
                                        visitor->gameObject().Name()));
    }
  }
}

}  // namespace dusk
