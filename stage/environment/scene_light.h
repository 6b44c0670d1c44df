#pragma once
// What the house's look is made of until the renderer draws it: the scene light's colour,
// the wall images' transparency and the camera shake's impulses. The light controller
// writes them; the renderer will read them.
#include <string>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/resources/archive.h"

namespace dusk {

// The house's main light.
class SceneLight final : public engine::Component {
 public:
  engine::Color color{1, 1, 1, 1};

  void Serialize(engine::Archive& ar) { ar.Field("color", color); }
};

// A sprite on a wall, shown while the house is dark (the walls the visitors must not see
// through during deployment are drawn see-through).
class WallImage final : public engine::Component {
 public:
  float alpha = 1;

  void Serialize(engine::Archive& ar) { ar.Field("alpha", alpha); }
};

// Where the camera shake starts from. Counts its impulses until a camera rig reads them.
class CameraShakeSource final : public engine::Component {
 public:
  void Impulse() { ++_impulses; }
  int ImpulseCount() const { return _impulses; }

 private:
  int _impulses = 0;
};

}  // namespace dusk
