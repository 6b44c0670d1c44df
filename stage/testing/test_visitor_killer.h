#pragma once
// TEST HOOK. Kills every visitor stand-in that comes inside its box, in place of the
// monsters that later work brings, so a test house can lose some visitors and clear waves
// without a player. Never part of a real house.
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/resources/archive.h"

namespace dusk {

class VisitorPlaceholder;

class TestVisitorKiller final : public engine::Component {
 public:
  void FixedUpdate() override;

  // The box, in the killer's own space.
  bool Contains(const engine::Vec3& worldPoint) const;
  int KillCount() const { return _killCount; }

  void Serialize(engine::Archive& ar) {
    ar.Field("center", _center);
    ar.Field("halfExtents", _halfExtents);
  }

 private:
  engine::Vec3 _center{0, 0, 0};
  engine::Vec3 _halfExtents{0.5f, 0.5f, 0.5f};
  int _killCount = 0;
  std::vector<VisitorPlaceholder*> _candidates;
};

}  // namespace dusk
