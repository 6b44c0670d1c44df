/*
 * Carries a shot from its firer to a victim in physics steps and deals the hit on arrival. FireTo
 * loads the shot and clears _hit; FixedUpdate then follows the victim for as long as it can be
 * attacked and afterwards keeps to the last goal. Arrival sets _hit, which stops further steps,
 * then tells the OnHit listeners, hides the visual and starts a delayed recycle. A shot whose
 * firer is gone is recycled without reporting a hit.
 */
#include "stage/monster/bullets.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/physics/physics_world.h"
#include "engine/render/particles.h"
#include "engine/resources/archive.h"
#include "engine/routine/routine_runner.h"
#include "stage/monster/attack_guid.h"
#include "stage/monster/attack_types.h"
#include "stage/monster/object_pool.h"

namespace dusk {

namespace {

constexpr float kTiny = 1e-6f;

float StepLength() { return engine::Engine::Get().Time().fixedDeltaTime; }

void RecycleNow(engine::GameObject& obj) {
  if (ObjectPool* pool = ObjectPool::Instance())
    pool->Recycle(obj);
  else
    engine::Destroy(obj);
}

// Takes a handle, not a reference: the object may be destroyed during the wait, and then nothing
// is left to recycle.
engine::Routine RecycleAfter(engine::Handle<engine::GameObject> obj, float seconds) {
  co_await engine::WaitForSeconds(seconds);
  if (engine::GameObject* o = obj.Get()) RecycleNow(*o);
}

void SetActive(const engine::Handle<engine::GameObject>& h, bool active) {
  if (engine::GameObject* o = h.Get()) o->SetActive(active);
}

}  // namespace

// ---------------------------------------------------------------- CuckooBullet

void CuckooBullet::Serialize(engine::Archive& ar) {
  ar.Field("mainRendererObject", mainRendererObject);
  ar.Field("initialSpeed", initialSpeed);
  ar.Field("acc", acc);
}

engine::Vec3 CuckooBullet::AimPoint(IVictim& victim) const {
  engine::Vec3 p = victim.Transform().Position();
  p.y = transform().Position().y;
  return p;
}

// The shell must be placed and turned before this call, since its forward axis gives the starting
// direction and its height the height of the aim.
void CuckooBullet::FireTo(engine::GameObject& firer, IVictim& victim) {
  _hit = false;
  SetActive(mainRendererObject, true);
  _firer = firer.GetHandle();
  _targetVictim = VictimRef(&victim);
  _targetPosition = AimPoint(victim);
  _velocity = transform().Forward() * initialSpeed;
}

void CuckooBullet::FixedUpdate() {
  if (_hit) return;
  if (!_firer) {
    _hit = true;
    RecycleNow(gameObject());
    return;
  }
  if (IVictim* victim = _targetVictim.Get(); victim && victim->IsTargetable())
    _targetPosition = AimPoint(*victim);

  const float dt = StepLength();
  const engine::Vec3 position = transform().Position();
  const engine::Vec3 aim = _targetPosition - position;
  const float aimLength = glm::length(aim);
  if (aimLength > kTiny) {
    // The wanted velocity has the present speed, so blending towards it turns the shell but also
    // slows it in a sharp turn. At speed 3 with the goal square to the flight, the parts become
    // 2.4 and 0.6, a speed of about 2.47.
    const engine::Vec3 desired = (aim / aimLength) * glm::length(_velocity);
    _velocity += TURN_RATE * (desired - _velocity);
  }
  const float speedNow = glm::length(_velocity);
  if (speedNow > kTiny) {
    _velocity += (_velocity / speedNow) * (acc * dt);
    transform().SetRotation(engine::QuatLookRotation(_velocity / glm::length(_velocity)));
  }
  transform().SetPosition(position + _velocity * dt);

  // Uses the distance from before this step's move; the limit is squared, so 0.5 means about 0.71
  // units.
  if (glm::dot(aim, aim) >= HIT_DISTANCE_SQR) return;
  if (IVictim* victim = _targetVictim.Get(); victim && victim->IsTargetable())
    victim->TakeAttack(AttackData(_firer.Get(), 1, MonsterAttackType::Hit, DrawAttackGuid()));
  _hit = true;
  _onHit.OnNext();
  SetActive(mainRendererObject, false);
  engine::StartRoutine(*this, RecycleAfter(gameObject().GetHandle(), RECYCLE_DELAY));
}

// ---------------------------------------------------------------- SirenBullet

void SirenBullet::Serialize(engine::Archive& ar) {
  ar.Field("speed", speed);
  ar.Field("boomRadius", boomRadius);
  ar.Field("maxTarget", maxTarget);
  ar.Field("visitorLayerMask", visitorLayerMask);
  ar.Field("mainRenderer", mainRenderer);
  ar.Field("boomParticle", boomParticle);
}

void SirenBullet::FireTo(engine::GameObject& firer, IVictim& victim) {
  _firer = firer.GetHandle();
  _targetVictim = VictimRef(&victim);
  _targetPosition = victim.Transform().Position();
  _targetPosition.y = transform().Position().y;
  _position = 0;
  _hit = false;
  // A pooled wave was hidden by its last burst.
  SetActive(mainRenderer, true);
}

void SirenBullet::FixedUpdate() {
  if (_hit) return;
  engine::GameObject* firer = _firer.Get();
  if (!firer) {
    _hit = true;
    RecycleNow(gameObject());
    return;
  }
  if (IVictim* victim = _targetVictim.Get(); victim && victim->IsTargetable()) {
    const float height = _targetPosition.y;
    _targetPosition = victim->Transform().Position();
    _targetPosition.y = height;
  }
  // Only the distance run is kept. The wave is placed afresh from the firer's present position
  // each step, so it shifts along with a moving firer.
  _position += StepLength() * speed;
  const engine::Vec3 from = firer->transform().Position();
  engine::Vec3 d = _targetPosition - from;
  d.y = 0;
  const float length = glm::length(d);
  engine::Vec3 placed = from;
  if (length > kTiny) {
    placed += (d / length) * _position;
    transform().SetRotation(engine::QuatLookRotation(d / length));
  }
  placed.y = _targetPosition.y;
  transform().SetPosition(placed);

  // A victim 10 units away along the ground is reached once 9 are run, about 3 seconds at speed 3.
  // With no distance at all the wave bursts on its first step.
  if (length <= _position + BURST_REACH) Burst();
}

void SirenBullet::Burst() {
  _hit = true;
  const int found = engine::Physics().OverlapSphere(transform().Position(), boomRadius,
                                                    _hitColliders.data(), HIT_COLLIDER_CAPACITY,
                                                    visitorLayerMask, /*hitTriggers=*/true);
  // With maxTarget 5 and 8 colliders found, the first 5 are looked at; a negative maxTarget counts
  // as 0.
  const int count = std::min(std::max(maxTarget, 0), found);
  // Gathered first: a hit may destroy or switch off the colliders that follow.
  std::array<VictimRef, HIT_COLLIDER_CAPACITY> victims{};
  for (int i = 0; i < count; ++i)
    if (engine::Collider* c = _hitColliders[static_cast<size_t>(i)])
      victims[static_cast<size_t>(i)] = VictimRef(c->gameObject().GetComponent<IVictim>());
  for (int i = 0; i < count; ++i) {
    IVictim* victim = victims[static_cast<size_t>(i)].Get();
    // Asked again for each victim, because an earlier hit of this burst may have changed it. The
    // wave itself is the attacker, so the push starts from the burst.
    if (victim && victim->IsTargetable())
      victim->TakeAttack(AttackData(&gameObject(), 1, MonsterAttackType::Hit, DrawAttackGuid()));
  }
  // These are raw pointers, so they are dropped before the colliders can be destroyed.
  _hitColliders.fill(nullptr);
  _onHit.OnNext();
  SetActive(mainRenderer, false);
  if (engine::render::ParticleSystem* particle = boomParticle.Get()) particle->Play();
  engine::StartRoutine(*this, RecycleAfter(gameObject().GetHandle(), RECYCLE_DELAY));
}

}  // namespace dusk
