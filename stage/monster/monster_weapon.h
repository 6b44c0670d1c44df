#pragma once
// A weapon volume (a coffin lid, a blade): while its attack is enabled, every victim that
// enters its trigger collider is hit once, until ResetHits. Each enabling carries one attack
// identifier, so a weapon hit and another attack of the same move can share it and cost a
// boss one point.
#include <cstdint>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/physics/collider.h"
#include "stage/monster/victim_ref.h"

namespace engine {
class Archive;
}

namespace dusk {

class MonsterWeapon final : public engine::Component, public engine::ITriggerListener {
 public:
  void SetDamage(int damage) { _damage = damage; }
  // Who is reported as the attacker; the weapon's own object until overridden.
  void OverrideAttacker(engine::GameObject* attacker);
  void ResetHits() { _hitVictims.clear(); }
  // Enables the collider with a newly drawn identifier, or with the one given.
  void EnableAttack();
  void EnableAttack(int32_t attackGuid);
  void DisableAttack();

  bool IsAttackEnabled() const;
  int Damage() const { return _damage; }
  int32_t AttackGuid() const { return _attackGuid; }
  engine::GameObject* Attacker() const { return _attacker.Get(); }
  engine::Collider* GetCollider() const { return collider.Get(); }

  void Awake() override;
  void OnTriggerEnter(engine::Collider& other) override;
  void Serialize(engine::Archive& ar);

 private:
  engine::Handle<engine::Collider> collider;
  std::vector<VictimRef> _hitVictims;
  int _damage = 1;
  engine::Handle<engine::GameObject> _attacker;
  int32_t _attackGuid = 0;
};

}  // namespace dusk
