/*
 * Runs one attack as a chain of callbacks. Attack arms the lid and starts its animation; when that
 * completes, a short delay leads to ShowFigure, which sends the abductor out; when the abductor's
 * animation completes, OnFigureDone ends the attack state and closes the lid. _attackGuid is drawn
 * at the start and carried along the chain, so the lid's first blow and the seizure match. The
 * state has no timer here: it ends when FINISHED is raised, so a break in the chain would hold it
 * open.
 */
#include "stage/monster/kinds/monster_dracula.h"

#include "engine/core/log.h"
#include "engine/resources/archive.h"
#include "engine/tween/tweens.h"
#include "stage/monster/attack_guid.h"
#include "stage/monster/kinds/monster_ring.h"

namespace dusk {

void Monster_Dracula::Serialize(engine::Archive& ar) {
  ar.Field("attackGo", attackGo);
  ar.Field("abductAttacker", abductAttacker);
  ar.Field("abductAttackerAnimationCallback", abductAttackerAnimationCallback);
  ar.Field("draculaRenderer", draculaRenderer);
  ar.Field("tvScreenPoint", tvScreenPoint);
  ar.Field("coffinAnimator", coffinAnimator);
  ar.Field("draculaAnimator", draculaAnimator);
  ar.Field("coffinWeapon", coffinWeapon);
  ar.Field("coffinAnimationCallback", coffinAnimationCallback);
  ar.Field("maxTargetCount", maxTargetCount);
  ar.Field("victimScanner", victimScanner);
}

void Monster_Dracula::OnInitialize() {
  // The figure stays hidden until ShowFigure, and OnFigureDone hides it again.
  if (engine::GameObject* go = attackGo.Get()) go->SetActive(false);
  FindScanner();
  // Every time the lid has finished moving it stops striking and forgets whom it struck.
  if (MonsterAnimationCallback* callback = coffinAnimationCallback.Get()) {
    engine::Handle<MonsterWeapon> weapon = coffinWeapon;
    // This subscription lasts beyond a single attack and so serves both the opening and the
    // closing movement, unlike the one made in Attack.
    engine::rx::AddTo(
        callback->OnEvent(EVENT_ANIMATION_COMPLETE).Subscribe([weapon](engine::rx::Unit) {
          if (MonsterWeapon* w = weapon.Get()) {
            w->ResetHits();
            w->DisableAttack();
          }
        }),
        *this);
  }
  if (MonsterWeapon* w = coffinWeapon.Get()) {
    w->SetDamage(_stats.damage);
    if (AbductAttacker* abductor = abductAttacker.Get())
      w->OverrideAttacker(&abductor->gameObject());
  }
  // The same three parts are tested in Attack; the chain cannot get to its end without each of
  // them.
  if (!coffinAnimationCallback.Get() || !abductAttacker.Get() ||
      !abductAttackerAnimationCallback.Get())
    engine::Log::Error("[Monster_Dracula] " + gameObject().Name() +
                       " lacks its coffin callback, abductor or abductor callback; it only rests.");
  _attack = std::make_unique<SimpleAttack>(static_cast<ISimpleAttacker&>(*this));
  _cycle.Build(AddAttackMachine(), *this, *_attack);
}

void Monster_Dracula::OnPlaced() {
  ShowOnlyInFrontOfScreen(draculaRenderer.Get(), tvScreenPoint.Get());
}

void Monster_Dracula::Attack() {
  MonsterAnimationCallback* coffin = coffinAnimationCallback.Get();
  if (!coffin || !abductAttacker.Get() || !abductAttackerAnimationCallback.Get()) {
    // Ending at once keeps the cycle moving; otherwise the state would wait for a callback that
    // cannot come.
    RaiseAttackEvent(FSM::FINISHED);
    return;
  }
  // Kept in a member because ShowFigure needs the same number later, after the lid has opened and
  // the delay has passed.
  _attackGuid = DrawAttackGuid();
  if (MonsterWeapon* w = coffinWeapon.Get()) w->EnableAttack(_attackGuid);
  if (engine::Animator* a = coffinAnimator.Get()) {
    a->SetFloat(PARAM_ATTACK_SPEED, _stats.speedMultiplier);
    a->SetTrigger(TRIGGER_ATTACK);
  }
  engine::Handle<engine::Component> self = GetHandle();
  // Drops a subscription left by an attack that was cut short, so one completion cannot call
  // OnCoffinOpened twice.
  _coffinOpened.Dispose();
  // Limited to the first completion, because the closing lid raises the same event and must not
  // bring the figure out again.
  _coffinOpened = engine::rx::AddTo(
      coffin->OnEvent(EVENT_ANIMATION_COMPLETE).First().Subscribe([self](engine::rx::Unit) {
        if (auto* d = static_cast<Monster_Dracula*>(self.Get())) d->OnCoffinOpened();
      }),
      *this);
}

void Monster_Dracula::OnCoffinOpened() {
  engine::Handle<engine::Component> self = GetHandle();
  // At most one delayed call is pending, so a leftover from an earlier attack cannot show the
  // figure early.
  _figureDelay.Kill();
  _figureDelay =
      engine::Tweens::DelayedCall(FIGURE_DELAY,
                                  [self] {
                                    if (auto* d = static_cast<Monster_Dracula*>(self.Get()))
                                      d->ShowFigure();
                                  })
          .SetUpdate(engine::UpdateKind::Fixed)
          .SetLink(gameObject());
}

void Monster_Dracula::ShowFigure() {
  AbductAttacker* abductor = abductAttacker.Get();
  AbductAttackerAnimationCallback* callback = abductAttackerAnimationCallback.Get();
  // Looked up afresh, since the components may have gone while the lid was opening.
  if (!abductor || !callback) return;
  if (engine::GameObject* go = attackGo.Get()) go->SetActive(true);
  if (engine::Animator* a = draculaAnimator.Get())
    a->SetFloat(PARAM_ATTACK_SPEED, _stats.speedMultiplier);
  engine::Handle<engine::Component> self = GetHandle();
  _figureDone.Dispose();
  // Subscribed before the abductor is told to attack, so a completion raised during that very call
  // is still heard.
  _figureDone = engine::rx::AddTo(
      callback->OnAttackAnimationComplete().First().Subscribe([self](engine::rx::Unit) {
        if (auto* d = static_cast<Monster_Dracula*>(self.Get())) d->OnFigureDone();
      }),
      *this);
  VictimScanner* scanner = Scanner();
  // Victims are chosen now and not when the attack began, so whoever left during the opening and
  // the delay is not seized. Without a scanner the figure still acts, on an empty list.
  abductor->Attack(scanner ? scanner->GetTargets(maxTargetCount) : std::vector<VictimRef>(),
                   maxTargetCount, _stats, _attackGuid);
}

void Monster_Dracula::OnFigureDone() {
  // A machine stopped meanwhile is left as it is; the lid still closes.
  if (IsAttacking()) RaiseAttackEvent(FSM::FINISHED);
  if (engine::GameObject* go = attackGo.Get()) go->SetActive(false);
  // Arms the lid for its closing blow, without passing _attackGuid. It stays armed until the
  // closing animation completes and the subscription from OnInitialize disarms it.
  if (MonsterWeapon* w = coffinWeapon.Get()) w->EnableAttack();
  if (engine::Animator* a = coffinAnimator.Get()) a->SetTrigger(TRIGGER_CLOSE);
}

bool Monster_Dracula::IsIn(const State* state) const {
  const FixedUpdateFSM* fsm = AttackFsm();
  return fsm && fsm->IsRunning() && fsm->CurrentState() == state;
}
bool Monster_Dracula::IsInStandBy() const { return IsIn(_cycle.standBy.get()); }
// True through the whole chain, including the delay before the figure, but no longer while the lid
// closes.
bool Monster_Dracula::IsAttacking() const { return IsIn(_attack.get()); }
bool Monster_Dracula::IsInCooldown() const { return IsIn(_cycle.cooldown.get()); }

}  // namespace dusk
