#include "stage/monster/kinds/monster_valack.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/resources/archive.h"
#include "stage/environment/curve_field.h"
#include "stage/monster/kinds/kind_support.h"

namespace dusk {

void Monster_Valack::Serialize(engine::Archive& ar) {
  ar.Field("pictureIdle", pictureIdle);
  ar.Field("pictureAttack", pictureAttack);
  ar.Field("ghost", ghost);
  ar.Field("destPos", destPos);
  ar.Field("moveForwardTime", moveForwardTime);
  ar.Field("moveBackTime", moveBackTime);
  ar.Field("forwardWaitTime", forwardWaitTime);
  ar.Field("moveForwardEase", moveForwardEase);
  ar.Field("moveBackEase", moveBackEase);
  ar.Field("victimScanner", victimScanner);
}

void Monster_Valack::OnInitialize() {
  if (MonsterWeapon* w = ghost.Get()) {
    w->SetDamage(_stats.damage);
    w->DisableAttack();
  }
  FindScanner();
  if (!ghost.Get() || !destPos.Get())
    engine::Log::Error("[Monster_Valack] " + gameObject().Name() +
                       " lacks its ghost or the point it lunges to; it only rests.");
  _standBy = std::make_unique<StandBy>(static_cast<IMonsterVariation&>(*this));
  _attack = std::make_unique<SimpleAttack>(static_cast<ISimpleAttacker&>(*this));
  _cooldown = std::make_unique<Cooldown>(static_cast<IMonsterVariation&>(*this));
  FixedUpdateFSM& fsm = AddAttackMachine();
  fsm.AddTransition(*_standBy, *_prepare, FSM::FINISHED);
  fsm.AddTransition(*_prepare, *_attack, FSM::FINISHED);
  fsm.AddTransition(*_attack, *_cooldown, FSM::FINISHED);
  fsm.AddTransition(*_cooldown, *_standBy, FSM::FINISHED);
  fsm.SetInitialState(*_standBy);
}

void Monster_Valack::OnPlaced() { ShowPicture(false); }

void Monster_Valack::ShowPicture(bool attacking) {
  if (engine::GameObject* idle = pictureIdle.Get()) idle->SetActive(!attacking);
  if (engine::GameObject* attack = pictureAttack.Get()) attack->SetActive(attacking);
}

void Monster_Valack::Prepare_Valack::OnEnter() {
  _timer = _target.Stats().previousDelay;
  _target.ShowPicture(true);
}

void Monster_Valack::Prepare_Valack::OnFixedUpdate() {
  _timer -= kinds::StepLength();
  if (_timer < 0) Finish();
}

void Monster_Valack::Attack() {
  MonsterWeapon* weapon = ghost.Get();
  engine::GameObject* dest = destPos.Get();
  if (!weapon || !dest) {
    // Reported when the painting was made: it only turns back and rests.
    ShowPicture(false);
    RaiseAttackEvent(FSM::FINISHED);
    return;
  }
  weapon->EnableAttack();
  _ghostHome = weapon->transform().Position();
  _ghostHomeLocal = weapon->transform().LocalPosition();
  _ghostDest = dest->transform().Position();
  _lungeSpeed = _stats.speedMultiplier > 0 ? _stats.speedMultiplier : 1.0f;
  _lunge = Lunge::Forward;
  _lungeTime = 0;
}

void Monster_Valack::FixedUpdate() {
  // The lunge belongs to the painting, not to the hunt: one under way when the hunting ends
  // still brings its ghost home.
  if (_lunge != Lunge::None) StepLunge(kinds::StepLength());
}

namespace {

// How far along a move of `duration` seconds is after `time`; a move of no length is done.
float Progress(float time, float duration) { return duration > 0 ? time / duration : 1.0f; }

}  // namespace

void Monster_Valack::StepLunge(float dt) {
  MonsterWeapon* weapon = ghost.Get();
  if (!weapon) {
    EndLunge();
    return;
  }
  engine::Transform& g = weapon->transform();
  _lungeTime += dt;
  const float m = _lungeSpeed;
  switch (_lunge) {
    case Lunge::Forward: {
      const float duration = moveForwardTime / m;
      const float p = Progress(_lungeTime, duration);
      const float eased = moveForwardEase.Empty() ? p : moveForwardEase.Evaluate(std::min(p, 1.0f));
      g.SetPosition(glm::mix(_ghostHome, _ghostDest, eased));
      if (p >= 1) {
        _lungeTime -= std::max(duration, 0.0f);
        _lunge = Lunge::Wait;
      }
      break;
    }
    case Lunge::Wait:
      if (_lungeTime >= forwardWaitTime / m) {
        _lungeTime = 0;
        // Whoever it passed on the way out is hit once more on the way back.
        weapon->ResetHits();
        _lunge = Lunge::Back;
      }
      break;
    case Lunge::Back: {
      const float p = Progress(_lungeTime, moveBackTime / m);
      const float eased = moveBackEase.Empty() ? p : moveBackEase.Evaluate(std::min(p, 1.0f));
      g.SetPosition(glm::mix(_ghostDest, _ghostHome, eased));
      if (p >= 1) EndLunge();
      break;
    }
    case Lunge::None:
      break;
  }
}

void Monster_Valack::EndLunge() {
  _lunge = Lunge::None;
  _lungeTime = 0;
  if (MonsterWeapon* weapon = ghost.Get()) {
    weapon->DisableAttack();
    // Home by its local position, so that no rounding of the way through the world is
    // left over from one lunge to the next.
    weapon->transform().SetLocalPosition(_ghostHomeLocal);
    weapon->ResetHits();
  }
  ShowPicture(false);
  RaiseAttackEvent(FSM::FINISHED);
}

bool Monster_Valack::IsIn(const State* state) const {
  const FixedUpdateFSM* fsm = AttackFsm();
  return fsm && fsm->IsRunning() && fsm->CurrentState() == state;
}
bool Monster_Valack::IsInStandBy() const { return IsIn(_standBy.get()); }
bool Monster_Valack::IsPreparing() const { return IsIn(_prepare.get()); }
bool Monster_Valack::IsAttacking() const { return IsIn(_attack.get()); }
bool Monster_Valack::IsInCooldown() const { return IsIn(_cooldown.get()); }

}  // namespace dusk
