#pragma once
// A coffin whose lid swings open and strikes whoever it touches; then a figure seizes
// victims from a television, and the closing lid strikes again. The lid's blow and the
// seizure of one attack share one identifier, so a boss caught by both loses one point.
#include "engine/anim/animator.h"
#include "engine/core/handle.h"
#include "engine/rx/rx.h"
#include "engine/tween/tween.h"
#include "stage/monster/abduct_attacker.h"
#include "stage/monster/kinds/kind_support.h"
#include "stage/monster/monster_kind.h"
#include "stage/monster/monster_weapon.h"

namespace engine {
class Archive;
}

namespace dusk {

class Monster_Dracula final : public MonsterKind, public ISimpleAttacker {
 public:
  static constexpr const char* PARAM_ATTACK_SPEED = "attackSpeed";
  static constexpr const char* TRIGGER_ATTACK = "Attack";
  static constexpr const char* TRIGGER_CLOSE = "Close";
  static constexpr const char* EVENT_ANIMATION_COMPLETE = "AnimationComplete";
  // From the lid standing open to the figure reaching out.
  static constexpr float FIGURE_DELAY = 0.2f;

  void Attack() override;
  void OnPlaced() override;
  void Serialize(engine::Archive& ar);

  // For tests and tools.
  bool IsInStandBy() const;
  bool IsAttacking() const;
  bool IsInCooldown() const;
  AbductAttacker* Abductor() const { return abductAttacker.Get(); }
  MonsterWeapon* CoffinWeapon() const { return coffinWeapon.Get(); }
  engine::GameObject* AttackObject() const { return attackGo.Get(); }
  int32_t AttackGuid() const { return _attackGuid; }

 protected:
  void OnInitialize() override;

 private:
  void OnCoffinOpened();
  void ShowFigure();
  void OnFigureDone();
  bool IsIn(const State* state) const;

  engine::Handle<engine::GameObject> attackGo;
  engine::Handle<AbductAttacker> abductAttacker;
  engine::Handle<AbductAttackerAnimationCallback> abductAttackerAnimationCallback;
  engine::Handle<engine::GameObject> draculaRenderer;
  engine::Handle<engine::GameObject> tvScreenPoint;
  engine::Handle<engine::Animator> coffinAnimator;
  engine::Handle<engine::Animator> draculaAnimator;
  engine::Handle<MonsterWeapon> coffinWeapon;
  engine::Handle<MonsterAnimationCallback> coffinAnimationCallback;
  int maxTargetCount = 1;

  int32_t _attackGuid = 0;
  engine::rx::Disposable _coffinOpened;
  engine::rx::Disposable _figureDone;
  engine::Tween _figureDelay;

  AttackCycle _cycle;
  std::unique_ptr<SimpleAttack> _attack;
};

}  // namespace dusk
