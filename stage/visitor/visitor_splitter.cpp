/*
 * Plans and plays the toss of a split child. SplitToRandomPosition passes the child's position and
 * seed to PlanToss, which tries shrinking random offsets until a downward ray meets the road, and
 * otherwise asks FallbackLanding for a spot. The result drives a three-point arc tween, whose
 * completion grants invincibility and raises the panic event. The random draws must keep their
 * number and order, since the flight time is drawn after the landing search.
 */
#include "stage/visitor/visitor_splitter.h"

#include <cmath>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/nav/nav_mesh_service.h"
#include "engine/physics/physics_world.h"
#include "engine/tween/tweens.h"
#include "stage/visitor/visitor.h"
#include "stage/visitor/visitor_fsm.h"
#include "stage/visitor/visitor_hp.h"

namespace dusk {

namespace {
constexpr float kTwoPi = 6.28318530717958647692f;
// Closer than this, across, the spot counts as on the floor already and is kept as it is.
constexpr float kOnFloorSqr = 0.01f * 0.01f;

// Where a child whose search ran out comes down: its own spot, unless that is off the walkable
// floor and some floor lies within reach. The draws are not touched, so the flight time that
// follows is the same either way.
engine::Vec3 FallbackLanding(const engine::Vec3& spot) {
  engine::Engine* e = engine::Engine::Current();
  if (!e) return spot;
  const engine::NavMesh& mesh = e->Service<engine::NavMeshService>().Mesh();
  if (!mesh.HasMesh()) return spot;
  const int areaMask = engine::NavAreas::Mask(engine::NavAreas::GetAreaFromName("Walkable"));
  engine::NavHit hit;
  if (!mesh.SamplePosition(spot, VisitorSplitter::kFallbackFloorReach, areaMask, hit) || !hit.hit)
    return spot;
  const engine::Vec3 off = hit.position - spot;
  // Height is ignored here: an offset of (0.006, 0.3, 0.006) gives 0.000072, under the limit of
  // 0.0001, so the original spot is kept.
  if (off.x * off.x + off.z * off.z <= kOnFloorSqr) return spot;
  return hit.position;
}
}  // namespace

VisitorSplitter::Toss VisitorSplitter::PlanToss(const engine::Vec3& start, int32_t seed) {
  engine::Random::InitState(static_cast<uint32_t>(seed));
  engine::PhysicsWorld& physics = engine::Physics();
  const engine::LayerMask road = engine::LayerMask::Of(engine::kLayerRoad);

  Toss toss;
  toss.landing = start;
  float scale = 1;
  while (toss.attempts < kMaxLandingAttempts) {
    ++toss.attempts;
    const float distance = engine::Random::Range(kMinTossDistance, kMaxTossDistance);
    const float angle = engine::Random::Range(0.0f, kTwoPi);
    // On the third try the scale is 0.81, so a drawn distance of 3 puts the candidate 2.43 away;
    // its height stays that of the start.
    const engine::Vec3 candidate =
        start + engine::Vec3(std::cos(angle), 0, std::sin(angle)) * distance * scale;
    // The ray runs from half a unit above the candidate to half a unit below it, so road further
    // off in height counts as a miss.
    if (physics.Raycast(candidate + engine::Vec3(0, kRayHeight, 0), engine::Vec3(0, -1, 0),
                        kRayLength, road, nullptr)) {
      toss.landing = candidate;
      toss.onRoad = true;
      break;
    }
    scale *= kRetryScale;
  }
  if (!toss.onRoad) toss.landing = FallbackLanding(start);
  toss.duration = engine::Random::Range(kMinFlightTime, kMaxFlightTime);
  return toss;
}

void VisitorSplitter::SplitToRandomPosition(Visitor& child) {
  engine::Transform& t = child.transform();
  const engine::Vec3 start = t.Position();
  const Toss toss = PlanToss(start, child.RandomSeed());
  if (!toss.onRoad)
    engine::Log::Warning(engine::Format(
        "Split visitor '{0}' found no road within {1} tries around ({2}, {3}, {4}); it lands at "
        "({5}, {6}, {7}) and runs on.",
        child.gameObject().Name(), kMaxLandingAttempts, start.x, start.y, start.z,
        toss.landing.x, toss.landing.y, toss.landing.z));

  // From (0, 0, 0) to (3, 0, 0) the top is (1.5, 5, 0); the arc height is not added to the start's
  // own height.
  const engine::Vec3 top((start.x + toss.landing.x) * 0.5f, kArcHeight,
                         (start.z + toss.landing.z) * 0.5f);
  engine::CatmullRomPath arc(std::vector<engine::Vec3>{start, top, toss.landing}, kPathResolution);
  // The callback keeps a handle instead of the reference, because the child may be destroyed
  // before it lands.
  engine::Handle<Visitor> handle = child.HandleAs<Visitor>();
  engine::Tweens::MovePath(t, std::move(arc), toss.duration)
      .SetEase(engine::Ease::InOutSine)
      .SetUpdate(engine::UpdateKind::Fixed)
      .SetLink(child.gameObject())
      .OnComplete([handle] {
        Visitor* landed = handle.Get();
        if (!landed) return;
        // Set before the event, so the child is already protected when its state changes.
        if (VisitorHP* hp = landed->HP()) hp->SetInvincibleFor(kLandingInvincibility);
        landed->RaiseEvent(VisitorFSM::PANIC);
      });
}

}  // namespace dusk
