/*
 * Switches a trigger collider on and off and turns what enters it into attacks. Awake leaves the
 * collider off, EnableAttack opens it under an attack identifier, and OnTriggerEnter hits each
 * victim not yet in the list. Enabling again does not clear that list, so a new swing needs
 * ResetHits to hit the same victims.
 */
#include "stage/monster/monster_weapon.h"

#include <algorithm>

#include "engine/resources/archive.h"
#include "stage/monster/attack_guid.h"
#include "stage/monster/attack_types.h"

namespace dusk {

void MonsterWeapon::Serialize(engine::Archive& ar) { ar.Field("collider", collider); }

void MonsterWeapon::Awake() {
  if (!collider) {
    if (auto* c = gameObject().GetComponent<engine::Collider>())
      collider = c->HandleAs<engine::Collider>();
  }
  if (engine::Collider* c = collider.Get()) c->SetEnabled(false);
  // Overwrites any earlier attacker, so OverrideAttacker has to be called after Awake.
  _attacker = gameObject().GetHandle();
}

void MonsterWeapon::OverrideAttacker(engine::GameObject* attacker) {
  _attacker = attacker ? attacker->GetHandle() : gameObject().GetHandle();
}

void MonsterWeapon::EnableAttack() { EnableAttack(DrawAttackGuid()); }

void MonsterWeapon::EnableAttack(int32_t attackGuid) {
  // Stored before the collider goes on, so no hit can carry the previous identifier.
  _attackGuid = attackGuid;
  if (engine::Collider* c = collider.Get()) c->SetEnabled(true);
}

void MonsterWeapon::DisableAttack() {
  if (engine::Collider* c = collider.Get()) c->SetEnabled(false);
}

bool MonsterWeapon::IsAttackEnabled() const {
  engine::Collider* c = collider.Get();
  return c && c->Enabled();
}

void MonsterWeapon::OnTriggerEnter(engine::Collider& other) {
  // The physics reports what already touches a volume at the step after it is enabled; a
  // report that arrives once the attack is off again must not hit.
  if (!IsAttackEnabled()) return;
  auto* victim = other.gameObject().GetComponent<IVictim>();
  if (!victim) return;
  std::erase_if(_hitVictims, [](const VictimRef& v) { return !v.Exists(); });
  VictimRef ref(victim);
  if (std::find(_hitVictims.begin(), _hitVictims.end(), ref) != _hitVictims.end()) return;
  // Recorded before the attack is delivered, so another report during TakeAttack cannot hit the
  // same victim twice.
  _hitVictims.push_back(ref);
  victim->TakeAttack(AttackData(_attacker.Get(), _damage, MonsterAttackType::Hit, _attackGuid));
}

}  // namespace dusk
