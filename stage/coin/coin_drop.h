#pragma once
// One coin lying in the house: it bursts out of a killed visitor, arcs onto the floor and
// later flies into the chest. Coins come from a pool and are handed out again and again, so
// every flight first ends whatever the coin was doing before.
#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/physics/layers.h"
#include "engine/resources/archive.h"
#include "engine/tween/curve.h"
#include "engine/tween/tween.h"
#include "stage/environment/curve_field.h"

namespace dusk {

class CoinDrop final : public engine::Component {
 public:
  static constexpr int LANDING_TRIES = 10;
  static constexpr float LANDING_RANGE_SHRINK = 0.9f;
  static constexpr float ARC_HEIGHT_PER_POWER_SQUARED = 5.0f;
  static constexpr float FLIGHT_TIME_MIN = 0.4f;
  static constexpr float FLIGHT_TIME_MAX = 0.6f;
  static constexpr float EMPHASIS_SCALE = 1.5f;
  static constexpr float EMPHASIS_TIME = 0.2f;
  static constexpr float HIDE_TIME = 0.35f;

  void Awake() override;

  // Arcs the coin from where it is onto a nearby piece of road; `power` widens the spread
  // and raises the arc.
  void SpreadToRandomPosition(float power);
  // Where the coin would land: a random point at a spread distance that has road under it,
  // trying `tries` times with a range shrinking each time, and finally any point within a
  // unit of the coin. Always at the coin's own height.
  engine::Vec3 FindLandingPoint(int tries, float rangeScale) const;

  void EmphasizeRenderer();
  void HideRenderer();
  // Back to the look a fresh coin has, every tween of it ended.
  void ResetForPool();
  // Ends the coin's flight where it is (the chest's flight replaces the scatter).
  void StopFlight();

  engine::Transform* RendererTransform() const;
  bool IsFlying() const { return _flight.IsActive(); }

  float spreadRangeMin = 0.5f;
  float spreadRangeMax = 2.0f;

  void Serialize(engine::Archive& ar) {
    ar.Field("coinRenderer", coinRenderer);
    ar.Field("spreadRangeMin", spreadRangeMin);
    ar.Field("spreadRangeMax", spreadRangeMax);
    ar.Field("easeCurve", easeCurve);
  }

  engine::Handle<engine::GameObject> coinRenderer;
  engine::AnimationCurve easeCurve;

 private:
  friend class CoinBoxObject;
  void SetFlight(engine::Tween flight);
  void SetRendererTween(engine::Tween tween);

  engine::LayerMask _roadMask;
  bool _maskFound = false;
  engine::Tween _flight;
  engine::Tween _rendererTween;
};

}  // namespace dusk
