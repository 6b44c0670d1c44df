/*
 * Drives flying swords, each with its own state machine, and an armour that hands them victims. On
 * fixed steps during a hunt the armour claims a victim for each free sword it can serve and calls
 * Attack, which sends that sword through seek, drop and stuck. The claims in _targetedVictims keep
 * two swords off the same victim. A sword gives its claim back through FreeTarget, whose event
 * makes the armour remove the entry, so code that drops a lock has to go through it.
 */
#include "stage/monster/kinds/monster_medieval_armor.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/resources/archive.h"
#include "engine/tween/tweens.h"
#include "stage/monster/attack_guid.h"
#include "stage/monster/attack_types.h"
#include "stage/monster/kinds/kind_support.h"

namespace dusk {

// ---------------------------------------------------------------- the sword

void MedievalArmorSword::Serialize(engine::Archive& ar) { (void)ar; }

void MedievalArmorSword::Initialize(Monster_MedievalArmor& armor, const MonsterStats& armorStats) {
  parentMonster = armor.GetHandle();
  stats = armorStats;
  // A repeated call refreshes the parent and the stats but must not add a second machine.
  if (_fsm) return;
  FixedUpdateFSM& fsm = gameObject().AddComponent<FixedUpdateFSM>();
  _fsm = fsm.HandleAs<FixedUpdateFSM>();
  fsm.AddTransition(_idle, _seek, START_SEEK);
  fsm.AddTransition(_seek, _idle, CANCEL);
  fsm.AddTransition(_seek, _attack, FSM::FINISHED);
  fsm.AddTransition(_attack, _stuck, FSM::FINISHED);
  fsm.AddTransition(_stuck, _idle, FSM::FINISHED);
  // This path skips idle, so a sword can strike the same victim again without giving up its claim.
  fsm.AddTransition(_stuck, _seek, START_SEEK);
  fsm.SetInitialState(_idle);
  fsm.StartRunning();
}

void MedievalArmorSword::OnEnable() {
  // A machine stops with its object (the armour's look hidden and shown again while it is
  // dragged); the sword is idle and free again then, never stuck in a stopped machine.
  if (FixedUpdateFSM* fsm = _fsm.Get(); fsm && !fsm->IsRunning()) {
    // Without this release the armour would keep the claim, and its swords would pass the victim
    // over.
    if (lockedOnTarget) FreeTarget();
    fsm->StartRunning(_idle);
  }
}

void MedievalArmorSword::SetSpeedMultiplier(float multiplier) {
  stats.speedMultiplier = multiplier;
}

float MedievalArmorSword::SpeedMultiplier() const {
  return stats.speedMultiplier > 0 ? stats.speedMultiplier : 1.0f;
}

void MedievalArmorSword::Attack(IVictim& victim) {
  // The lock is set before the event, because the seek state cancels when it finds no victim.
  lockedOnTarget = VictimRef(&victim);
  if (FixedUpdateFSM* fsm = _fsm.Get()) fsm->Event(START_SEEK);
}

void MedievalArmorSword::FinishHunting() {
  // No event goes to the machine. A seeking sword cancels on its next step, a dropping one ends
  // its tween and rests, and a stuck one goes idle when its rest runs out.
  if (lockedOnTarget.Raw()) FreeTarget();
}

bool MedievalArmorSword::IsTargetAvailable() const { return lockedOnTarget.IsTargetable(); }

void MedievalArmorSword::FreeTarget() {
  // The lock is copied and cleared before the event, so subscribers already see the sword without
  // a victim.
  const VictimRef freed = lockedOnTarget;
  lockedOnTarget = VictimRef();
  _onLockOnFreed.OnNext(freed);
}

void MedievalArmorSword::RotateToTargetRotation() {
  transform().SetRotation(kinds::LerpRotation(transform().Rotation(), targetRotation, SEEK_TURN));
}

void MedievalArmorSword::Seek_ArmorSword::OnEnter() {
  // Each seek draws a new heading about the vertical axis, which the following steps turn towards.
  const int degrees = engine::Random::Range(-60, 60);
  _target.targetRotation =
      glm::angleAxis(glm::radians(static_cast<float>(degrees)), engine::Vec3(0, 1, 0));
}

void MedievalArmorSword::Seek_ArmorSword::OnFixedUpdate() {
  MedievalArmorSword& s = _target;
  IVictim* victim = s.lockedOnTarget.Get();
  if (!victim || !victim->IsTargetable()) {
    s.FreeTarget();
    FSMEvent(CANCEL);
    return;
  }
  s.RotateToTargetRotation();
  const engine::Vec3 above = victim->Transform().Position() + engine::Vec3(0, SEEK_HEIGHT, 0);
  const engine::Vec3 p = s.transform().Position();
  // Each step leaves 70% of the distance. From 10 units away, with the victim standing still, the
  // gap is about 0.58 after eight steps and 0.40 after the ninth, which is under SEEK_ARRIVED.
  const engine::Vec3 next = p + (above - p) * SEEK_MOVE;
  s.transform().SetPosition(next);
  if (glm::length(above - next) < SEEK_ARRIVED) Finish();
}

void MedievalArmorSword::Attack_ArmorSword::OnEnter() {
  MedievalArmorSword& s = _target;
  IVictim* victim = s.lockedOnTarget.Get();
  if (!victim) {
    Finish();
    return;
  }
  const float startY = s.transform().Position().y;
  // The landing height is fixed here, so a victim that moves up or down during the drop does not
  // change it. At multiplier 2 the drop takes 0.15 seconds instead of 0.3.
  const float endY = victim->Transform().Position().y;
  engine::Handle<engine::Component> self = s.GetHandle();
  // The height is the tween's; the sword follows its victim sideways while it drops.
  _tween = engine::Tweens::To(
               [startY] { return startY; },
               [self, this](float y) {
                 // The state is a member of the sword, so the handle has to be checked before
                 // anything is touched through `this`.
                 auto* sword = static_cast<MedievalArmorSword*>(self.Get());
                 if (!sword) return;
                 IVictim* v = sword->lockedOnTarget.Get();
                 if (!v || !v->IsTargetable()) {
                   // Killing the tween keeps its completion from striking. The sword still goes
                   // through the stuck state and rests before it is free.
                   _tween.Kill();
                   Finish();
                   return;
                 }
                 const engine::Vec3 p = sword->transform().Position();
                 const engine::Vec3 goal = v->Transform().Position();
                 sword->transform().SetPosition(engine::Vec3(p.x + (goal.x - p.x) * DROP_FOLLOW, y,
                                                             p.z + (goal.z - p.z) * DROP_FOLLOW));
               },
               endY, DROP_TIME / s.SpeedMultiplier())
               .SetEase(engine::Ease::InQuart)
               .SetUpdate(engine::UpdateKind::Fixed)
               .SetLink(s.gameObject())
               .OnComplete([self, this] {
                 auto* sword = static_cast<MedievalArmorSword*>(self.Get());
                 if (!sword) return;
                 sword->Strike();
                 Finish();
               });
}

// A tween left running would go on moving the sword, and could strike, after the state was left.
void MedievalArmorSword::Attack_ArmorSword::OnExit() { _tween.Kill(); }

void MedievalArmorSword::Strike() {
  IVictim* v = lockedOnTarget.Get();
  if (!v || !v->IsTargetable()) return;
  ++_strikes;
  v->TakeAttack(AttackData(&gameObject(), stats.damage, MonsterAttackType::Cut, DrawAttackGuid()));
}

void MedievalArmorSword::Stuck_ArmorSword::OnEnter() {
  // A cooltime of 3 seconds at multiplier 1.5 gives a rest of 2 seconds.
  _timer = _target.stats.cooltime / _target.SpeedMultiplier();
}

void MedievalArmorSword::Stuck_ArmorSword::OnFixedUpdate() {
  _timer -= kinds::StepLength();
  if (_timer > 0) return;
  MedievalArmorSword& s = _target;
  auto* armor = static_cast<Monster_MedievalArmor*>(s.parentMonster.Get());
  // The lock is kept here, so the armour's claim stands and no other sword of it takes the victim
  // meanwhile.
  if (s.IsTargetAvailable() && armor && armor->IsTargetInRange(s.lockedOnTarget.Get())) {
    FSMEvent(START_SEEK);
    return;
  }
  // Releasing before finishing means the sword reaches idle without a lock, as FixedUpdate
  // requires of a free sword.
  s.FreeTarget();
  Finish();
}

bool MedievalArmorSword::IsIn(const State* state) const {
  const FixedUpdateFSM* fsm = _fsm.Get();
  return fsm && fsm->IsRunning() && fsm->CurrentState() == state;
}
bool MedievalArmorSword::IsFree() const { return IsIn(&_idle); }
bool MedievalArmorSword::IsSeeking() const { return IsIn(&_seek); }
bool MedievalArmorSword::IsDropping() const { return IsIn(&_attack); }
bool MedievalArmorSword::IsStuck() const { return IsIn(&_stuck); }

// ---------------------------------------------------------------- the armour

void Monster_MedievalArmor::Serialize(engine::Archive& ar) {
  ar.Field("swords", swords);
  ar.Field("victimScanner", victimScanner);
}

void Monster_MedievalArmor::OnInitialize() {
  FindScanner();
  // Dropping empty handles first lets the loop below dereference each one, and keeps the size
  // compared in FixedUpdate equal to the number of real swords.
  std::erase_if(swords, [](const engine::Handle<MedievalArmorSword>& s) { return !s.Get(); });
  if (swords.empty())
    engine::Log::Error("[Monster_MedievalArmor] " + gameObject().Name() +
                       " has no swords; it only stands there.");
  for (const auto& s : swords) s.Get()->Initialize(*this, _stats);
  _isHunting = false;
}

void Monster_MedievalArmor::OnSpeedMultiplierChanged(float multiplier) {
  // Each sword works from its own copy of the stats, so a new multiplier has to be passed on.
  for (const auto& s : swords)
    if (MedievalArmorSword* sword = s.Get()) sword->SetSpeedMultiplier(multiplier);
}

void Monster_MedievalArmor::OnStartHunting() { _isHunting = true; }

void Monster_MedievalArmor::OnFinishHunting() {
  _isHunting = false;
  // The claims are not cleared directly: each release raises the event that removes its entry.
  for (const auto& s : swords)
    if (MedievalArmorSword* sword = s.Get()) sword->FinishHunting();
}

bool Monster_MedievalArmor::IsTargetInRange(const IVictim* victim) const {
  const VictimScanner* scanner = Scanner();
  return scanner && victim && scanner->IsVictimInRange(victim);
}

bool Monster_MedievalArmor::IsTargeted(const IVictim* victim) const {
  return std::any_of(_targetedVictims.begin(), _targetedVictims.end(),
                     [&](const VictimRef& v) { return v.Raw() == victim; });
}

void Monster_MedievalArmor::Untarget(const VictimRef& victim) {
  // Removing one entry is enough, since a victim is claimed only when it is not in the list yet.
  const auto it = std::find(_targetedVictims.begin(), _targetedVictims.end(), victim);
  if (it != _targetedVictims.end()) _targetedVictims.erase(it);
}

void Monster_MedievalArmor::FixedUpdate() {
  // With as many claims as swords there is none to send, so the scan is skipped; an armour without
  // swords stops here too.
  if (!_isHunting || _targetedVictims.size() >= swords.size()) return;
  VictimScanner* scanner = Scanner();
  if (!scanner) return;
  const std::vector<VictimRef> victims = scanner->GetEveryTarget();
  for (const auto& handle : swords) {
    MedievalArmorSword* sword = handle.Get();
    // A sword handed a victim this step is still idle until its machine steps.
    if (!sword || !sword->IsFree() || sword->LockedOnTarget()) continue;
    // Claims made earlier in this loop count. With victims A and B and three free swords, the
    // first takes A, the second takes B, and the third finds nobody and ends the loop.
    const auto next = std::find_if(victims.begin(), victims.end(), [&](const VictimRef& v) {
      return v.IsTargetable() && !IsTargeted(v.Raw());
    });
    if (next == victims.end()) break;
    const VictimRef victim = *next;
    _targetedVictims.push_back(victim);
    engine::Handle<engine::Component> self = GetHandle();
    // First() ends the subscription after one release, so old ones do not pile up as the sword is
    // reused. It is in place before Attack, so no release is missed.
    engine::rx::AddTo(sword->OnLockOnFreed().First().Subscribe([self, victim](const VictimRef&) {
      if (auto* armor = static_cast<Monster_MedievalArmor*>(self.Get())) armor->Untarget(victim);
    }),
                      *this);
    sword->Attack(*victim.Get());
  }
}

}  // namespace dusk
