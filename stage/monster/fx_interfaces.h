#pragma once
// What monsters need of the effect player (the house's effect manager hands these out).
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace dusk {

// A playing effect: a scene object that ends when told to (pooled effects go back to their
// pool then).
class FXObject : public engine::Component {
 public:
  // Ends the effect. The default deactivates its object.
  virtual void Stop() { gameObject().SetActive(false); }
};

class IFXManager {
 public:
  virtual ~IFXManager() = default;
  // Starts effect `effectId` at a world pose. An empty handle when the id is unknown.
  virtual engine::Handle<FXObject> PlayFX(int effectId, const engine::Vec3& position,
                                          const engine::Quat& rotation) = 0;
};

}  // namespace dusk
