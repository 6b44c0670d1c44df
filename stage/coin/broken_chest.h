#pragma once
// The pieces of one chest look, hidden until that look is lost; then they are put back
// together where they were authored and blown apart by the physics.
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/physics/rigidbody.h"
#include "engine/resources/archive.h"
#include "engine/routine/routine_runner.h"

namespace dusk {

class BrokenChest final : public engine::Component {
 public:
  static constexpr float LIFT_MIN = 1.3f;
  static constexpr float LIFT_MAX = 1.7f;
  static constexpr float IMPULSE_MIN = 500.0f;
  static constexpr float IMPULSE_MAX = 1000.0f;
  // A piece thrown clear of the house falls for good: this far below the chest it is out of
  // sight and put away, looked at every LOST_CHECK_SECONDS, rather than falling (and being
  // simulated) for the rest of the house.
  static constexpr float LOST_DEPTH = 30.0f;
  static constexpr float LOST_CHECK_SECONDS = 0.25f;

  void Awake() override;

  // Shows the pieces at their authored places, at rest, and throws each one up and out.
  void Boom();
  bool IsRecorded() const { return _recorded; }

  void Serialize(engine::Archive& ar) { ar.Field("parts", parts); }

  std::vector<engine::Handle<engine::Rigidbody>> parts;

 private:
  struct Pose {
    engine::Vec3 position{0, 0, 0};
    engine::Quat rotation = engine::QuatIdentity();
  };
  void Record();
  engine::Routine PutAwayLostPieces();

  std::vector<Pose> _poses;
  bool _recorded = false;
  // Set while Boom shows the chest: an object authored inactive wakes on that first showing
  // and must not hide itself again.
  bool _showing = false;
  engine::RoutineHandle _lostWatch;
};

}  // namespace dusk
