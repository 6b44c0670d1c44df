#pragma once
// The words monsters and visitors share: what kind of attack landed, the record of one
// attack, and what a monster may ask of its victim and of the victim's body.
#include <cstdint>
#include <limits>

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/rx/rx.h"

namespace dusk {

// Picks the way a killed visitor dies and which hit sound it makes.
enum class MonsterAttackType : int32_t { Hit = 0, Abduct = 1, Burn = 2, Stab = 3, Cut = 4 };

// One attack, made fresh per hit. Hits that share `guid` (one swing, one burst) count once
// against a boss.
struct AttackData {
  // What hit: its position sets the push of a Hit, its forward axis the plane of a Cut.
  engine::Handle<engine::GameObject> attacker;
  int32_t damage = 0;
  MonsterAttackType attackType = MonsterAttackType::Hit;
  int32_t guid = 0;

  AttackData() = default;
  AttackData(engine::GameObject* attackerObject, int32_t damageValue, MonsterAttackType type,
             int32_t attackGuid)
      : attacker(attackerObject ? attackerObject->GetHandle()
                                : engine::Handle<engine::GameObject>()),
        damage(damageValue),
        attackType(type),
        guid(attackGuid) {}

  // A fresh identifier from the shared generator: any 32-bit value but the largest, so seeded
  // runs hand out the same identifiers.
  AttackData(engine::GameObject* attackerObject, int32_t damageValue, MonsterAttackType type)
      : AttackData(attackerObject, damageValue, type,
                   engine::Random::Range(std::numeric_limits<int32_t>::min(),
                                         std::numeric_limits<int32_t>::max())) {}
};

// The victim's physical body, as monsters push it about.
class IVictimBodyController {
 public:
  virtual ~IVictimBodyController() = default;
  // An impulse on the body's root bone.
  virtual void AddForce(const engine::Vec3& force) = 0;
  // The body falls freely.
  virtual void SetRagdoll() = 0;
};

// What monsters rely on in a visitor.
class IVictim {
 public:
  virtual ~IVictim() = default;
  // Emits once, when the victim dies.
  virtual engine::rx::Observable<engine::rx::Unit> OnVictimKilled() const = 0;
  // Emits when the victim is teleported; scanners let go of it then.
  virtual engine::rx::Observable<engine::rx::Unit> OnTeleport() const = 0;
  // May be attacked now: alive and running.
  virtual bool IsTargetable() const = 0;
  // Path still to run; smaller is closer to the exit.
  virtual float DistanceLeft() const = 0;
  virtual IVictimBodyController* BodyController() const = 0;
  virtual engine::Transform& Transform() const = 0;
  // True only for the attack that killed the victim.
  virtual bool TakeAttack(const AttackData& attackData) = 0;
  // Gone for good: carried away or swallowed.
  virtual void Disappear() = 0;
  // 1 is the normal running speed.
  virtual void SetSpeedMultiplier(float multiplier) = 0;
};

}  // namespace dusk
