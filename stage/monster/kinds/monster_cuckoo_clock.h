#pragma once
// A wall clock whose cuckoo fires a volley of homing shells, one shell per victim in reach
// (the surplus going to the last of them). The clock is ready again as soon as any shell of
// its last volley lands, so a cooldown that ends first leaves it waiting.
#include <cstdint>
#include <memory>

#include "engine/anim/animator.h"
#include "engine/core/handle.h"
#include "engine/resources/template_ref.h"
#include "engine/routine/routine.h"
#include "stage/monster/monster_kind.h"

namespace engine {
class Archive;
}

namespace dusk {

class Monster_CuckooClock final : public MonsterKind, public ISimpleAttacker {
 public:
  static constexpr int ATTACK_CANCEL = 1;
  static constexpr const char* TRIGGER_ATTACK = "attack";
  static constexpr float SHOT_INTERVAL = 0.15f;
  static constexpr int SHELL_POOL_SIZE = 10;

  bool CanStartAttack() override;
  void Attack() override;
  void Serialize(engine::Archive& ar);

  // For tests and tools.
  bool IsInStandBy() const;
  bool IsAttacking() const;
  bool IsInCooldown() const;
  bool NextAttackReady() const { return _nextAttackReady; }
  int AttackCount() const { return attackCount; }
  int ShellsFired() const { return _shellsFired; }
  const engine::TemplateRef& ShellTemplate() const { return bulletTemplate; }

 protected:
  void OnInitialize() override;

 private:
  engine::Routine Volley();
  bool IsIn(const State* state) const;

  engine::Handle<engine::GameObject> muzzlePoint;
  engine::TemplateRef bulletTemplate;
  engine::Handle<engine::Animator> animator;
  int attackCount = 1;
  int shootSFXId = 0;

  bool _nextAttackReady = true;
  int _shellsFired = 0;  // over the clock's life

  AttackCycle _cycle;
  std::unique_ptr<SimpleAttack> _attack;
};

}  // namespace dusk
