/*
 * Scatters a coin onto the road and scales its renderer. SpreadToRandomPosition restores the
 * renderer's size, asks FindLandingPoint for a spot and arcs the coin there. The flight moves the
 * coin itself while the scale tweens touch only its renderer, so both can run at once. Each kind
 * has one slot, and its setter kills the tween held there before storing the next.
 */
#include "stage/coin/coin_drop.h"

#include <cmath>

#include "engine/core/random.h"
#include "engine/physics/physics_world.h"
#include "engine/tween/tweens.h"

namespace dusk {

namespace {
constexpr float kTwoPi = 6.28318530718f;
// The ray starts a little above the candidate so a coin resting on the floor still finds it.
constexpr float kRayLift = 0.5f;
// Starting 0.5 above the candidate, the ray reaches 0.5 below it; road deeper than that doesn't
// count.
constexpr float kRayLength = 1.0f;
}  // namespace

// FindLandingPoint casts against this mask, so Awake must have run before a coin scatters.
void CoinDrop::Awake() {
  if (!_maskFound) {
    _roadMask = engine::LayerMask::GetMask({"Road"});
    _maskFound = true;
  }
}

engine::Transform* CoinDrop::RendererTransform() const {
  engine::GameObject* r = coinRenderer.Get();
  return r ? &r->transform() : nullptr;
}

void CoinDrop::SetFlight(engine::Tween flight) {
  _flight.Kill();
  _flight = flight;
}

void CoinDrop::SetRendererTween(engine::Tween tween) {
  _rendererTween.Kill();
  _rendererTween = tween;
}

void CoinDrop::StopFlight() { _flight.Kill(); }

void CoinDrop::ResetForPool() {
  _flight.Kill();
  _rendererTween.Kill();
  if (engine::Transform* r = RendererTransform()) r->SetLocalScale(engine::Vec3(1));
}

engine::Vec3 CoinDrop::FindLandingPoint(int tries, float rangeScale) const {
  const engine::Vec3 origin = transform().Position();
  engine::PhysicsWorld& physics = gameObject().GetEngine().Service<engine::PhysicsWorld>();
  // The tenth try uses 0.9 to the ninth power, about 0.39 of the first range: at scale 1,
  // distances of 0.5 to 2 shrink to about 0.19 to 0.77.
  for (int t = tries; t > 0; --t, rangeScale *= LANDING_RANGE_SHRINK) {
    const float distance = engine::Random::Range(spreadRangeMin, spreadRangeMax) * rangeScale;
    const float angle = engine::Random::Range(0.0f, kTwoPi);
    const engine::Vec3 candidate =
        origin + engine::Vec3(std::cos(angle) * distance, 0, std::sin(angle) * distance);
    if (physics.Raycast(candidate + engine::Vec3(0, kRayLift, 0), engine::Vec3(0, -1, 0),
                        kRayLength, _roadMask, nullptr))
      return candidate;
  }
  // No road found around: stay close, so the coin never lands far off in a wall or the void.
  const engine::Vec2 near = engine::Random::InsideUnitCircle();
  // This last spot is not tested for road and ignores rangeScale.
  return origin + engine::Vec3(near.x, 0, near.y);
}

void CoinDrop::SpreadToRandomPosition(float power) {
  if (engine::Transform* r = RendererTransform()) {
    // Ends a shrink left from the coin's last trip, which would otherwise go on overriding the
    // size set next.
    SetRendererTween({});
    r->SetLocalScale(engine::Vec3(1));
  }
  const engine::Vec3 from = transform().Position();
  const engine::Vec3 to = FindLandingPoint(LANDING_TRIES, power);
  engine::Vec3 middle = (from + to) * 0.5f;
  // Height grows with the square of the power: 1 gives 5, 2 gives 20.
  middle.y = ARC_HEIGHT_PER_POWER_SQUARED * power * power;
  const float duration = engine::Random::Range(FLIGHT_TIME_MIN, FLIGHT_TIME_MAX);
  engine::Tween flight =
      engine::Tweens::MovePath(transform(), engine::CatmullRomPath({from, middle, to}), duration)
          .SetLink(gameObject());
  // Without an authored curve the tween keeps its own default easing.
  if (!easeCurve.Empty()) flight.SetEase(easeCurve);
  SetFlight(flight);
}

void CoinDrop::EmphasizeRenderer() {
  engine::Transform* r = RendererTransform();
  if (!r) return;
  SetRendererTween(engine::Tweens::Scale(*r, EMPHASIS_SCALE, EMPHASIS_TIME)
                       .SetEase(engine::Ease::OutQuad)
                       .SetLink(gameObject()));
}

void CoinDrop::HideRenderer() {
  engine::Transform* r = RendererTransform();
  if (!r) return;
  // Takes over from a running emphasis. The renderer stays at scale 0 until ResetForPool or the
  // next scatter sets it back to 1.
  SetRendererTween(engine::Tweens::Scale(*r, 0.0f, HIDE_TIME)
                       .SetEase(engine::Ease::OutQuad)
                       .SetLink(gameObject()));
}

}  // namespace dusk
