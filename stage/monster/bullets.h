#pragma once
// The two projectiles of the shooting kinds, both pooled (ObjectPool) and both reporting
// OnHit once per shot.
//
// CuckooBullet: a homing shell. It turns 20 % of the way towards its victim each physics
// step and accelerates; within reach of the aim point it hits (Hit, 1) if the victim can
// still be hit, and goes back to the pool 5 seconds later. A shell whose victim died flies
// on to the last aim point and hits nobody there.
//
// SirenBullet: a sound wave that runs along the ground from the firer to the victim and
// bursts there, hurting at most `maxTarget` victims within `boomRadius`.
//
// Either one whose firer is gone returns to the pool at once.
#include <array>
#include <cstdint>

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/physics/layers.h"
#include "engine/rx/rx.h"
#include "stage/monster/victim_ref.h"

namespace engine {
class Archive;
class Collider;
namespace render {
class ParticleSystem;
}
}  // namespace engine

namespace dusk {

class CuckooBullet final : public engine::Component {
 public:
  static constexpr float TURN_RATE = 0.2f;
  static constexpr float HIT_DISTANCE_SQR = 0.5f;
  static constexpr float RECYCLE_DELAY = 5;

  engine::rx::Observable<engine::rx::Unit> OnHit() const { return _onHit.AsObservable(); }
  void FireTo(engine::GameObject& firer, IVictim& victim);

  bool HasHit() const { return _hit; }
  const engine::Vec3& Velocity() const { return _velocity; }
  const engine::Vec3& TargetPosition() const { return _targetPosition; }

  void FixedUpdate() override;
  void Serialize(engine::Archive& ar);

 private:
  engine::Vec3 AimPoint(IVictim& victim) const;

  engine::rx::Subject<engine::rx::Unit> _onHit;
  engine::Handle<engine::GameObject> mainRendererObject;
  float initialSpeed = 3;
  float acc = 5;

  VictimRef _targetVictim;
  engine::Vec3 _targetPosition{0, 0, 0};
  engine::Handle<engine::GameObject> _firer;
  engine::Vec3 _velocity{0, 0, 0};
  bool _hit = true;  // idle until fired
};

class SirenBullet final : public engine::Component {
 public:
  static constexpr int HIT_COLLIDER_CAPACITY = 10;
  static constexpr float BURST_REACH = 1;
  static constexpr float RECYCLE_DELAY = 5;

  engine::rx::Observable<engine::rx::Unit> OnHit() const { return _onHit.AsObservable(); }
  void FireTo(engine::GameObject& firer, IVictim& victim);

  bool HasHit() const { return _hit; }
  float Travelled() const { return _position; }

  void FixedUpdate() override;
  void Serialize(engine::Archive& ar);

 private:
  void Burst();

  engine::rx::Subject<engine::rx::Unit> _onHit;
  float speed = 3;
  float boomRadius = 5;
  int maxTarget = 5;
  engine::LayerMask visitorLayerMask = engine::LayerMask::Of(engine::kLayerVisitor);
  engine::Handle<engine::GameObject> mainRenderer;
  engine::Handle<engine::render::ParticleSystem> boomParticle;

  VictimRef _targetVictim;
  engine::Vec3 _targetPosition{0, 0, 0};
  engine::Handle<engine::GameObject> _firer;
  float _position = 0;
  bool _hit = true;  // idle until fired
  std::array<engine::Collider*, HIT_COLLIDER_CAPACITY> _hitColliders{};
};

}  // namespace dusk
