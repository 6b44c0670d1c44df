#include "stage/monster/kinds/monster_cuckoo_clock.h"

#include <algorithm>
#include <vector>

#include "engine/core/log.h"
#include "engine/resources/archive.h"
#include "engine/routine/routine_runner.h"
#include "framework/game_events.h"
#include "stage/monster/bullets.h"
#include "stage/monster/object_pool.h"

namespace dusk {

void Monster_CuckooClock::Serialize(engine::Archive& ar) {
  ar.Field("muzzlePoint", muzzlePoint);
  ar.Field("bulletTemplate", bulletTemplate);
  ar.Field("animator", animator);
  ar.Field("attackCount", attackCount);
  ar.Field("shootSFXId", shootSFXId);
  ar.Field("victimScanner", victimScanner);
}

void Monster_CuckooClock::OnInitialize() {
  FindScanner();
  if (attackCount < 1) {
    engine::Log::Warning("[Monster_CuckooClock] " + gameObject().Name() +
                         ": attackCount below 1; it fires one shell per volley.");
    attackCount = 1;
  }
  if (!bulletTemplate.Get())
    engine::Log::Error("[Monster_CuckooClock] " + gameObject().Name() +
                       " has no shell template it can load; it only rests.");
  else
    ObjectPool::Instance()->CreatePool(bulletTemplate, SHELL_POOL_SIZE);
  _attack = std::make_unique<SimpleAttack>(static_cast<ISimpleAttacker&>(*this));
  FixedUpdateFSM& fsm = AddAttackMachine();
  _cycle.Build(fsm, *this, *_attack);
  fsm.AddTransition(*_attack, *_cycle.standBy, ATTACK_CANCEL);
}

bool Monster_CuckooClock::CanStartAttack() {
  VictimScanner* scanner = Scanner();
  return _nextAttackReady && scanner && scanner->HaveTarget();
}

void Monster_CuckooClock::Attack() {
  VictimScanner* scanner = Scanner();
  if (!scanner || !scanner->HaveTarget()) {
    RaiseAttackEvent(ATTACK_CANCEL);
    return;
  }
  _nextAttackReady = false;
  if (engine::Animator* a = animator.Get()) a->SetTrigger(TRIGGER_ATTACK);
  // Owned by the clock, not by the hunt: a volley under way is finished even when the
  // hunting phase ends in the middle of it.
  engine::StartRoutine(*this, Volley());
  RaiseAttackEvent(FSM::FINISHED);
}

engine::Routine Monster_CuckooClock::Volley() {
  VictimScanner* scanner = Scanner();
  const std::vector<VictimRef> targets =
      scanner ? scanner->GetTargets(attackCount) : std::vector<VictimRef>{};
  const int count = attackCount;
  int fired = 0;
  for (int i = 0; i < count && !targets.empty(); ++i) {
    // Surplus shots go to the last target. One that no longer exists at all (not merely
    // dead) cannot be aimed at: the shot goes to the latest target before it that still
    // does.
    IVictim* victim = nullptr;
    for (int t = std::min(i, static_cast<int>(targets.size()) - 1); t >= 0 && !victim; --t)
      victim = targets[static_cast<size_t>(t)].Get();
    if (!victim) break;

    const engine::Transform& muzzle =
        muzzlePoint.Get() ? muzzlePoint.Get()->transform() : transform();
    engine::GameObject* shell =
        bulletTemplate.IsSet()
            ? ObjectPool::Instance()->Spawn(bulletTemplate, muzzle.Position(), muzzle.Rotation())
            : nullptr;
    CuckooBullet* bullet = shell ? shell->GetComponent<CuckooBullet>() : nullptr;
    if (!bullet) {
      if (shell) {
        engine::Log::Error("[Monster_CuckooClock] " + gameObject().Name() +
                           ": its shell template has no CuckooBullet.");
        ObjectPool::Instance()->Recycle(*shell);
      }
      break;
    }
    engine::Handle<engine::Component> self = GetHandle();
    engine::rx::AddTo(bullet->OnHit().First().Subscribe([self](engine::rx::Unit) {
      if (auto* clock = static_cast<Monster_CuckooClock*>(self.Get()))
        clock->_nextAttackReady = true;
    }),
                      *this);
    bullet->FireTo(gameObject(), *victim);
    ++fired;
    ++_shellsFired;
    PlaySFX::Play(shootSFXId, transform().Position());
    co_await engine::WaitForSeconds(SHOT_INTERVAL);
  }
  // No shell left the muzzle, so none will ever land to make the clock ready: it is ready
  // again now, or it would never fire again.
  if (fired == 0) _nextAttackReady = true;
}

bool Monster_CuckooClock::IsIn(const State* state) const {
  const FixedUpdateFSM* fsm = AttackFsm();
  return fsm && fsm->IsRunning() && fsm->CurrentState() == state;
}
bool Monster_CuckooClock::IsInStandBy() const { return IsIn(_cycle.standBy.get()); }
bool Monster_CuckooClock::IsAttacking() const { return IsIn(_attack.get()); }
bool Monster_CuckooClock::IsInCooldown() const { return IsIn(_cycle.cooldown.get()); }

}  // namespace dusk
