/*
 * Strikes locked-on victims one blow at a time, with the animation setting the rhythm. Entering
 * the attack picks the targets and starts a timer that alone ends the state; each Hit event in
 * between goes through OnHit to Strike. Separately, Update turns the visible figure towards
 * _targetLookAtPosition, which LookAtVictim moves from victim to victim. Outside the hunt the
 * figure is frozen and does not turn.
 */
#include "stage/monster/kinds/monster_huggy_wuggy.h"

#include "engine/core/log.h"
#include "engine/resources/archive.h"
#include "stage/monster/attack_guid.h"

namespace dusk {

void Monster_HuggyWuggy::Serialize(engine::Archive& ar) {
  ar.Field("animator", animator);
  ar.Field("huggyWuggyAnimationCallback", huggyWuggyAnimationCallback);
  ar.Field("rendererTransform", rendererTransform);
  // The attack type is matched by these names, so a new kind of attack needs an entry here before
  // it can be used.
  ar.Field("attackType", attackType,
           {{"Hit", MonsterAttackType::Hit},
            {"Abduct", MonsterAttackType::Abduct},
            {"Burn", MonsterAttackType::Burn},
            {"Stab", MonsterAttackType::Stab},
            {"Cut", MonsterAttackType::Cut}});
  ar.Field("attackWeapon", attackWeapon);
  ar.Field("attackAnimationLength", attackAnimationLength);
  ar.Field("targetCount", targetCount);
  ar.Field("victimScanner", victimScanner);
}

void Monster_HuggyWuggy::OnInitialize() {
  FindScanner();
  if (engine::GameObject* r = rendererTransform.Get())
    r->transform().SetRotation(kinds::LookRotationFromTo(
        transform().Position(), transform().Position() + transform().Forward()));
  if (engine::Animator* a = animator.Get())
    a->SetUpdateMode(engine::AnimatorUpdateMode::AnimatePhysics);
  // Starts frozen; OnStartHunting releases the figure.
  _isHunting = false;
  SetFreeze(true);
  if (MonsterAnimationCallback* callback = huggyWuggyAnimationCallback.Get()) {
    engine::Handle<engine::Component> self = GetHandle();
    engine::rx::AddTo(callback->OnEvent(EVENT_HIT).Subscribe([self](engine::rx::Unit) {
      if (auto* h = static_cast<Monster_HuggyWuggy*>(self.Get())) h->OnHit();
    }),
                      *this);
  } else {
    engine::Log::Error("[Monster_HuggyWuggy] " + gameObject().Name() +
                       " has no animation callback; its swings never land.");
  }
  _cycle.Build(AddAttackMachine(), *this, _attack);
}

void Monster_HuggyWuggy::OnSpeedMultiplierChanged(float multiplier) {
  if (engine::Animator* a = animator.Get()) a->SetFloat(PARAM_ATTACK_SPEED, multiplier);
}

void Monster_HuggyWuggy::SetFreeze(bool freeze) {
  if (engine::Animator* a = animator.Get()) a->SetBool(PARAM_FREEZE, freeze);
}

void Monster_HuggyWuggy::OnPlaced() {
  // Looks straight ahead from its new place, so it does not turn towards a point remembered from
  // an earlier one.
  _targetLookAtPosition = transform().Position() + transform().Forward();
  SetFreeze(true);
}

void Monster_HuggyWuggy::OnStartHunting() {
  _isHunting = true;
  SetFreeze(false);
  MonsterKind::OnStartHunting();
}

void Monster_HuggyWuggy::OnFinishHunting() {
  _isHunting = false;
  SetFreeze(true);
  MonsterKind::OnFinishHunting();
}

void Monster_HuggyWuggy::LookAtVictim(IVictim& victim) {
  _targetLookAtPosition = kinds::LookPointFor(victim, rendererTransform.Get());
}

void Monster_HuggyWuggy::Update() {
  // The look point is kept while the hunt is off, but the figure does not follow it.
  if (!_isHunting) return;
  kinds::TurnVisualTowards(transform(), rendererTransform.Get(), _targetLookAtPosition,
                           TURN_PER_FRAME, /*level=*/false);
  // Standing by, the figure already has its eye on the victim it will strike (which locks
  // the scanner on to it).
  if (IsInStandBy())
    if (IVictim* target = kinds::TargetInView(Scanner())) LookAtVictim(*target);
}

void Monster_HuggyWuggy::Attack_HuggyWuggy::OnEnter() {
  Monster_HuggyWuggy& h = _target;
  // A multiplier of zero or less counts as 1, which avoids dividing by zero. At multiplier 2 an
  // animation length of 3 seconds gives a timer of 1.5.
  const float m = h._stats.speedMultiplier > 0 ? h._stats.speedMultiplier : 1.0f;
  _timer = h.attackAnimationLength / m;
  VictimScanner* scanner = h.Scanner();
  _targets = scanner ? scanner->GetTargets(h.targetCount) : std::vector<VictimRef>();
  if (!_targets.empty())
    if (IVictim* first = _targets.front().Get()) h.LookAtVictim(*first);
  if (engine::Animator* a = h.animator.Get()) a->SetTrigger(TRIGGER_ATTACK);
  // Counts blows, not victims found: with targetCount 3 and one victim in reach there are still
  // three blows to give.
  _hitsLeft = h.targetCount;
}

void Monster_HuggyWuggy::Attack_HuggyWuggy::OnFixedUpdate() {
  _timer -= kinds::StepLength();
  if (_timer <= 0) Finish();
}

void Monster_HuggyWuggy::OnHit() {
  // A Hit event that arrives after the timer has ended the attack is ignored.
  if (IsAttacking()) _attack.Strike();
}

void Monster_HuggyWuggy::Attack_HuggyWuggy::Strike() {
  if (_hitsLeft <= 0) return;
  // A blow is spent even if nobody is there to receive it, so surplus events cannot add hits
  // beyond targetCount.
  --_hitsLeft;
  Monster_HuggyWuggy& h = _target;
  // Victims lost since the last blow are dropped first, so the front of the list is one that can
  // still be struck.
  std::erase_if(_targets, [](const VictimRef& v) { return !v.IsTargetable(); });
  IVictim* struck = nullptr;
  if (!_targets.empty()) {
    struck = _targets.front().Get();
  } else if (VictimScanner* scanner = h.Scanner()) {
    // Only when no locked target remains does the blow go to whomever the scanner offers now.
    struck = scanner->GetTarget();
  }
  if (!struck) return;
  // Taken before the blow, because the victim may be gone afterwards and the raw pointer must not
  // be used again.
  const VictimRef struckRef(struck);
  engine::GameObject* attacker = h.attackWeapon.Get() ? h.attackWeapon.Get() : &h.gameObject();
  // Each blow draws its own identifier, so repeated blows on one victim count as separate attacks.
  struck->TakeAttack(AttackData(attacker, h._stats.damage, h.attackType, DrawAttackGuid()));
  // A survivor stays in front and takes the next blow too. With three blows and targets A and B,
  // if A falls to the second, the third goes to B.
  if (!struckRef.IsTargetable() && !_targets.empty()) _targets.erase(_targets.begin());
  if (!_targets.empty())
    if (IVictim* next = _targets.front().Get()) h.LookAtVictim(*next);
}

bool Monster_HuggyWuggy::IsIn(const State* state) const {
  const FixedUpdateFSM* fsm = AttackFsm();
  return fsm && fsm->IsRunning() && fsm->CurrentState() == state;
}
bool Monster_HuggyWuggy::IsInStandBy() const { return IsIn(_cycle.standBy.get()); }
bool Monster_HuggyWuggy::IsAttacking() const { return IsIn(&_attack); }
bool Monster_HuggyWuggy::IsInCooldown() const { return IsIn(_cycle.cooldown.get()); }

}  // namespace dusk
