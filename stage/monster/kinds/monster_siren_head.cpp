/*
 * Turns a figure towards its victim and fires one pooled wave at a time. The machine goes from
 * stand-by through a wind-up and the attack to a cooldown and back. _nextAttackReady links it to
 * the wave in flight: Attack clears it on firing, the wave's hit callback sets it, and
 * CanStartAttack requires it. The turning runs beside the machine: Update swings the figure
 * towards _targetLookAtPosition, which placing, stand-by and the wind-up keep up to date.
 */
#include "stage/monster/kinds/monster_siren_head.h"

#include "engine/core/log.h"
#include "engine/resources/archive.h"
#include "stage/monster/bullets.h"
#include "stage/monster/kinds/kind_support.h"
#include "stage/monster/object_pool.h"

namespace dusk {

void Monster_SirenHead::Serialize(engine::Archive& ar) {
  ar.Field("muzzlePoint", muzzlePoint);
  ar.Field("animator", animator);
  ar.Field("bulletTemplate", bulletTemplate);
  ar.Field("rendererTransform", rendererTransform);
  ar.Field("victimScanner", victimScanner);
}

void Monster_SirenHead::OnInitialize() {
  FindScanner();
  if (!bulletTemplate.Get())
    engine::Log::Error("[Monster_SirenHead] " + gameObject().Name() +
                       " has no wave template it can load; it only rests.");
  else
    ObjectPool::Instance()->CreatePool(bulletTemplate, WAVE_POOL_SIZE);
  _isHunting = false;
  // These three states are built here because the transitions below dereference them; _prepare is
  // a plain member and exists already.
  _standBy = std::make_unique<StandBy>(static_cast<IMonsterVariation&>(*this));
  _attack = std::make_unique<SimpleAttack>(static_cast<ISimpleAttacker&>(*this));
  _cooldown = std::make_unique<Cooldown>(static_cast<IMonsterVariation&>(*this));
  FixedUpdateFSM& fsm = AddAttackMachine();
  fsm.AddTransition(*_standBy, _prepare, FSM::FINISHED);
  fsm.AddTransition(_prepare, *_attack, FSM::FINISHED);
  fsm.AddTransition(*_attack, *_cooldown, FSM::FINISHED);
  fsm.AddTransition(*_cooldown, *_standBy, FSM::FINISHED);
  // A victim lost by the end of the wind-up leads straight back to stand-by, with no cooldown for
  // a wave that was not fired.
  fsm.AddTransition(*_attack, *_standBy, ATTACK_CANCEL);
  fsm.SetInitialState(*_standBy);
}

bool Monster_SirenHead::CanStartAttack() {
  VictimScanner* scanner = Scanner();
  return _nextAttackReady && scanner && scanner->HaveTarget();
}

void Monster_SirenHead::OnPlaced() {
  // The figure keeps facing the way it was put down until it first sees someone, rather
  // than swinging round to some fixed point of the house.
  _targetLookAtPosition = transform().Position() + transform().Forward();
  // Raises the look point to the renderer's height so the first gaze is level: with the root at
  // height 0 and the renderer at 3, the point lies at 3.
  if (engine::GameObject* r = rendererTransform.Get())
    _targetLookAtPosition.y = r->transform().Position().y;
}

void Monster_SirenHead::OnStartHunting() {
  _isHunting = true;
  MonsterKind::OnStartHunting();
}

void Monster_SirenHead::OnFinishHunting() {
  // From here on Update returns early, so the figure stays turned as it is.
  _isHunting = false;
  MonsterKind::OnFinishHunting();
}

void Monster_SirenHead::LookAtVictim(IVictim& victim) {
  _targetLookAtPosition = kinds::LookPointFor(victim, rendererTransform.Get());
}

void Monster_SirenHead::Update() {
  if (!_isHunting) return;
  // The share applies per frame and is not scaled by elapsed time, so the speed of the turn
  // follows the frame rate.
  kinds::TurnVisualTowards(transform(), rendererTransform.Get(), _targetLookAtPosition,
                           TURN_PER_FRAME, /*level=*/true);
  // The wind-up picks its own look point. During the attack and the cooldown nobody does, so the
  // figure goes on facing where it shouted.
  if (IsInStandBy())
    if (IVictim* target = kinds::TargetInView(Scanner())) LookAtVictim(*target);
}

void Monster_SirenHead::Prepare_SirenHead::OnEnter() { _timer = _target.Stats().previousDelay; }

void Monster_SirenHead::Prepare_SirenHead::OnFixedUpdate() {
  // Losing the victim does not end the wind-up: the last look point stays, and Attack decides
  // whether to cancel.
  if (VictimScanner* scanner = _target.Scanner())
    if (IVictim* victim = scanner->GetTarget()) _target.LookAtVictim(*victim);
  // With a delay of 0.05 and steps of 0.02 the timer runs 0.03, 0.01, -0.01 and finishes on the
  // third step. A delay of 0 finishes on the first.
  _timer -= kinds::StepLength();
  if (_timer < 0) Finish();
}

void Monster_SirenHead::Attack() {
  VictimScanner* scanner = Scanner();
  IVictim* victim = scanner ? scanner->GetTarget() : nullptr;
  if (!victim) {
    RaiseAttackEvent(ATTACK_CANCEL);
    return;
  }
  const engine::Transform& muzzle =
      muzzlePoint.Get() ? muzzlePoint.Get()->transform() : transform();
  engine::GameObject* wave =
      bulletTemplate.Get()
          ? ObjectPool::Instance()->Spawn(bulletTemplate, muzzle.Position(), muzzle.Rotation())
          : nullptr;
  SirenBullet* bullet = wave ? wave->GetComponent<SirenBullet>() : nullptr;
  if (!bullet) {
    // Reported when the figure was made (or here): without a wave to wait for it stays ready
    // and only rests, or it would never shout again.
    if (wave) {
      engine::Log::Error("[Monster_SirenHead] " + gameObject().Name() +
                         ": its wave template has no SirenBullet.");
      ObjectPool::Instance()->Recycle(*wave);
    }
    RaiseAttackEvent(FSM::FINISHED);
    return;
  }
  // Cleared before FireTo, so that a hit reported during that call still leaves the flag true.
  _nextAttackReady = false;
  engine::Handle<engine::Component> self = GetHandle();
  // First ends the subscription after one hit, so a pooled wave that is spawned again does not
  // call back for its earlier flight.
  engine::rx::AddTo(bullet->OnHit().First().Subscribe([self](engine::rx::Unit) {
    if (auto* s = static_cast<Monster_SirenHead*>(self.Get())) s->_nextAttackReady = true;
  }),
                    *this);
  bullet->FireTo(gameObject(), *victim);
  ++_wavesFired;
  if (engine::Animator* a = animator.Get()) a->SetTrigger(TRIGGER_ATTACK);
  // The state ends as soon as the wave is off; waiting for the hit is left to _nextAttackReady.
  RaiseAttackEvent(FSM::FINISHED);
}

bool Monster_SirenHead::IsIn(const State* state) const {
  const FixedUpdateFSM* fsm = AttackFsm();
  return fsm && fsm->IsRunning() && fsm->CurrentState() == state;
}
bool Monster_SirenHead::IsInStandBy() const { return IsIn(_standBy.get()); }
bool Monster_SirenHead::IsPreparing() const { return IsIn(&_prepare); }
bool Monster_SirenHead::IsAttacking() const { return IsIn(_attack.get()); }
bool Monster_SirenHead::IsInCooldown() const { return IsIn(_cooldown.get()); }

}  // namespace dusk
