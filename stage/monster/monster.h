#pragma once
// The monster: the component on the root of every monster template.
//
// How to write a monster kind
// ---------------------------
// A template's root carries `Monster` (identity, merge level, MonsterStats, the
// Placing -> Idle <-> Hunting machine) and exactly one kind component that implements
// IMonsterVariation and does the attacking. Most kinds derive from MonsterKind
// (monster_kind.h), which keeps the kind's copy of the stats, finds the victim scanner and
// starts and stops the attack machine with the hunting:
//
//   class Monster_Ring final : public MonsterKind {
//    public:
//     void Serialize(engine::Archive& ar);        // the kind's authored fields
//    protected:
//     void OnInitialize() override {              // once per instance
//       FindScanner();                            // children, or the `victimScanner` field
//       _cycle.Build(AddAttackMachine(), *this, _attack);  // StandBy->Prepare->attack->Cooldown
//     }
//    private:
//     struct AttackRing final : FixedUpdateState<Monster_Ring> { ... };  // raises FINISHED
//     AttackCycle _cycle;
//     AttackRing _attack{*this};
//   };
//   // in the kinds' register function: registry.Register<Monster_Ring>("Monster_Ring");
//
// Building blocks: VictimScanner / TriggerVictimScanner (whom to attack; GetTarget locks on),
// the attack cycle states (attack_states.h), MonsterWeapon (a volume that hits what it
// touches), AbductAttacker with AbductAttackerAnimationCallback (seize at the animation's
// "Attack" event, carry the dead off until "AttackAnimationComplete"), SlowAura, CuckooBullet,
// SirenBullet and ObjectPool. Hits are TakeAttack(AttackData{attacker, damage, type, guid});
// hits of one move that share a guid (DrawAttackGuid) cost a boss one point.
//
// The attack machine runs only between OnStartHunting and OnFinishHunting. Timings that the
// card level speeds up are divided by Stats().speedMultiplier; animators take it as the float
// "attackSpeed". Templates live in resources/Monsters, one file per kind and merge level
// (`info.id` and `level` name them; the pool finds them by those, not by file name).
#include <memory>
#include <span>
#include <vector>

#include "cards/drag/placeable_monster.h"
#include "cards/info/monster_info.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/rx/rx.h"
#include "framework/fsm.h"
#include "framework/shared_types.h"
#include "stage/monster/monster_stats.h"
#include "stage/monster/monster_variation.h"

namespace engine {
class Archive;
}

namespace dusk {

class Monster;

// The monster's own machine, stepped per frame. Changes happen at the monster's next frame
// after the call that asked for them.
namespace monster_states {

// Following the finger; leaving it tells the kind it stands on its slot.
class Placing final : public StateOf<Monster> {
 public:
  using StateOf::StateOf;
  void OnExit() override;
};

class Idle final : public StateOf<Monster> {
 public:
  using StateOf::StateOf;
};

// The kind attacks on its own between entry and exit.
class Hunting final : public StateOf<Monster> {
 public:
  using StateOf::StateOf;
  void OnEnter() override;
  void OnExit() override;
};

}  // namespace monster_states

class Monster final : public engine::Component, public IPlaceableMonster {
 public:
  // On which platforms a template is used.
  enum class OS : int32_t { Both = 0, Android = 1, iOS = 2 };

  // Each card level above 1 adds this to the kind's speed multiplier.
  static constexpr float SPEED_MULTIPLIER_PER_LEVEL = 0.15f;

  Monster();
  ~Monster() override;

  // Raised when the monster is placed on a slot.
  engine::rx::Subject<engine::rx::Unit> OnDeployedSubject;

  // ------------------------------------------------------------------ read-only properties
  const MonsterInfo& Info() const { return info; }
  // The monster kind (what a slot holds: IDeployable's Id).
  int Id() const override { return info.id; }
  // Merge level of this template.
  int Level() const override { return level; }
  int Size() const { return level; }
  // Spelled as the type: inside Monster, name the type dusk::LocatePlaceType.
  dusk::LocatePlaceType LocatePlaceType() const override { return info.locatePlaceType; }
  OS GetOS() const { return os; }
  // The template's numbers as authored (the kind keeps its own live copy).
  const MonsterStats& Stats() const { return stats; }
  // A point above the monster; the monster's own transform when the template has none.
  engine::Transform& HeadPoint() const override;
  // The tutorial pointers' anchor; set by Initialize.
  engine::GameObject* TutorialPoint() const { return _tutorialPoint.Get(); }
  bool IsPlaced() const { return _isPlaced; }
  const engine::Vec3& DragPositionOffset() const override { return dragPositionOffset; }
  engine::GameObject& MonsterObject() const override { return gameObject(); }
  int DeployedSFXId() const { return deployedSFXId; }

  // The kind component on this object; null before the first Initialize or when the
  // template has none (which Initialize reports).
  IMonsterVariation* Variation() const { return _monsterVariation; }
  // Null before the first Initialize.
  FSM* Fsm() const { return _fsm.Get(); }
  bool IsInPlacing() const;
  bool IsInIdle() const;
  bool IsInHunting() const;

  // ------------------------------------------------------------------ operations
  // Ready for dragging: not placed, stats at speed 1. The first call also sets up the kind
  // and the machine; every call (re)starts the machine and plays the deployed sound.
  void Initialize();
  // The player's card level of this kind: the kind's speed multiplier becomes
  // 1 + (level - 1) x 0.15. Damage never changes with the card level.
  void SetLevel(int cardLevel);
  static float SpeedMultiplierForCardLevel(int cardLevel);
  // Only in Placing: placed, and the machine goes to Idle at its next frame.
  void OnDeployed();
  // Only in Idle.
  void StartHunting();
  // Only in Hunting.
  void FinishHunting();
  // The visuals, hidden while a dragged monster would merge.
  void HideRenderer() override;
  void ShowRenderer() override;

  void Serialize(engine::Archive& ar);

 private:
  void SetRendererActive(bool active);
  bool IsIn(const State* state) const;

  // Authored (names as content writes them).
  OS os = OS::Both;
  MonsterInfo info;
  int level = 1;
  MonsterStats stats;
  engine::Handle<engine::GameObject> headPoint;
  engine::Handle<engine::GameObject> tutorialPoint;
  engine::Handle<engine::GameObject> rendererObject;
  std::vector<engine::Handle<engine::GameObject>> rendererObjects;
  engine::Vec3 dragPositionOffset{0, 0, 0};
  int deployedSFXId = 0;

  bool _isPlaced = false;
  engine::Handle<engine::GameObject> _tutorialPoint;
  engine::Handle<FSM> _fsm;
  IMonsterVariation* _monsterVariation = nullptr;
  bool _isFirstInitialize = true;
  std::unique_ptr<monster_states::Placing> _placing;
  std::unique_ptr<monster_states::Idle> _idle;
  std::unique_ptr<monster_states::Hunting> _hunting;
};

}  // namespace dusk
