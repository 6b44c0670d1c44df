/*
 * Turns a figure towards a victim it sees while standing by, then stabs several victims through
 * one state of its attack machine. Entering that state deals the damage at once and pairs victims
 * with tongues; each fixed step then keeps the paired tongues aimed. The state lasts until the
 * animation callback reports the mouth closed, which makes the victims limp and finishes the
 * attack. OnInitialize has to come first, as it finds the scanner, subscribes to that event and
 * builds the machine.
 */
#include "stage/monster/kinds/monster_impostor.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/resources/archive.h"
#include "stage/monster/attack_guid.h"

namespace dusk {

void Monster_Impostor::Serialize(engine::Archive& ar) {
  ar.Field("rendererTransform", rendererTransform);
  ar.Field("animator", animator);
  ar.Field("animationCallback", animationCallback);
  ar.Field("targetCount", targetCount);
  ar.Field("tongueAnimators", tongueAnimators);
  ar.Field("victimScanner", victimScanner);
}

void Monster_Impostor::OnInitialize() {
  FindScanner();
  if (MonsterAnimationCallback* callback = animationCallback.Get()) {
    // The lambda holds a handle instead of `this`, so an event that arrives after the component is
    // gone resolves to null and does nothing.
    engine::Handle<engine::Component> self = GetHandle();
    engine::rx::AddTo(callback->OnEvent(EVENT_MOUTH_CLOSED).Subscribe([self](engine::rx::Unit) {
      if (auto* i = static_cast<Monster_Impostor*>(self.Get())) i->OnMouthClosed();
    }),
                      *this);
  } else {
    engine::Log::Error("[Monster_Impostor] " + gameObject().Name() +
                       " has no animation callback; its mouth closes at once after each stab.");
  }
  _cycle.Build(AddAttackMachine(), *this, _attack);
}

void Monster_Impostor::OnSpeedMultiplierChanged(float multiplier) {
  if (engine::Animator* a = animator.Get()) a->SetFloat(PARAM_ATTACK_SPEED, multiplier);
  for (const auto& tongue : tongueAnimators)
    if (engine::Animator* a = tongue.Get()) a->SetFloat(PARAM_ATTACK_SPEED, multiplier);
}

void Monster_Impostor::OnPlaced() {
  // A point straight ahead gives Update something to face before the first victim is seen, so the
  // figure does not swing towards the world origin.
  _targetLookAtPosition = transform().Position() + transform().Forward();
}

void Monster_Impostor::OnStartHunting() {
  _isHunting = true;
  MonsterKind::OnStartHunting();
}

void Monster_Impostor::OnFinishHunting() {
  _isHunting = false;
  MonsterKind::OnFinishHunting();
}

void Monster_Impostor::LookAtVictim(IVictim& victim) {
  _targetLookAtPosition = kinds::LookPointFor(victim, rendererTransform.Get());
}

void Monster_Impostor::Update() {
  if (!_isHunting) return;
  // Turning comes before the new look point is picked, so a victim chosen now affects the next
  // Update. Outside stand-by the point stays put while the turning goes on.
  kinds::TurnVisualTowards(transform(), rendererTransform.Get(), _targetLookAtPosition,
                           TURN_PER_FRAME, /*level=*/false);
  if (IsInStandBy())
    if (IVictim* target = kinds::TargetInView(Scanner())) LookAtVictim(*target);
}

void Monster_Impostor::AimTongue(engine::Transform& tongue, IVictim& victim) {
  // With the tongue at (0, 3, 0) and the victim at (4, 0, 0), the up axis points along (4, -0.5,
  // 0).
  kinds::SetUpAxis(tongue, victim.Transform().Position() - tongue.Position() +
                               engine::Vec3(0, TONGUE_AIM_HEIGHT, 0));
}

void Monster_Impostor::Attack_Impostor::OnEnter() {
  Monster_Impostor& imp = _target;
  _pairs.clear();
  VictimScanner* scanner = imp.Scanner();
  _targets = scanner ? scanner->GetTargets(imp.targetCount) : std::vector<VictimRef>();
  const auto targetable = [](const VictimRef& v) { return v.IsTargetable(); };
  // none_of is also true for an empty list, so past this check front() has an element to return.
  if (std::none_of(_targets.begin(), _targets.end(), targetable)) {
    Finish();
    return;
  }
  if (IVictim* first = _targets.front().Get()) imp.LookAtVictim(*first);
  if (engine::Animator* a = imp.animator.Get()) a->SetTrigger(TRIGGER_ATTACK);
  for (size_t i = 0; i < _targets.size(); ++i) {
    IVictim* victim = _targets[i].Get();
    if (!victim || !victim->IsTargetable()) continue;
    victim->TakeAttack(
        AttackData(&imp.gameObject(), STAB_DAMAGE, MonsterAttackType::Stab, DrawAttackGuid()));
    // Tongues go to victims by index. With three victims and two tongues, the third victim is
    // still hurt but gets no tongue and no pair.
    engine::Animator* tongue =
        i < imp.tongueAnimators.size() ? imp.tongueAnimators[i].Get() : nullptr;
    if (!tongue) continue;
    // The stabbed victim may be gone already (a hit can remove it): aim only at one that is.
    if (IVictim* still = _targets[i].Get()) AimTongue(tongue->transform(), *still);
    tongue->SetTrigger(TRIGGER_ATTACK);
    _pairs.emplace_back(_targets[i], tongue->gameObject().GetHandle());
  }
  // Nothing would ever say the mouth closed: the move would never end.
  if (!imp.animationCallback.Get()) MouthClosed();
}

void Monster_Impostor::Attack_Impostor::OnFixedUpdate() {
  for (const auto& [victim, tongue] : _pairs) {
    IVictim* v = victim.Get();
    engine::GameObject* t = tongue.Get();
    if (v && t) AimTongue(t->transform(), *v);
  }
}

void Monster_Impostor::OnMouthClosed() {
  // The event comes from the animation, not the machine, so one that arrives outside the attack
  // state is ignored.
  if (IsAttacking()) _attack.MouthClosed();
}

void Monster_Impostor::Attack_Impostor::MouthClosed() {
  // Everyone the tongues reached falls limp, the survivors too.
  for (const VictimRef& v : _targets)
    if (IVictim* victim = v.Get())
      if (IVictimBodyController* body = victim->BodyController()) body->SetRagdoll();
  _targets.clear();
  _pairs.clear();
  Finish();
}

bool Monster_Impostor::IsIn(const State* state) const {
  const FixedUpdateFSM* fsm = AttackFsm();
  return fsm && fsm->IsRunning() && fsm->CurrentState() == state;
}
bool Monster_Impostor::IsInStandBy() const { return IsIn(_cycle.standBy.get()); }
bool Monster_Impostor::IsAttacking() const { return IsIn(&_attack); }
bool Monster_Impostor::IsInCooldown() const { return IsIn(_cycle.cooldown.get()); }

}  // namespace dusk
