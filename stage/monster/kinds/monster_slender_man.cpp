/*
 * Brings a figure to its victim by shrinking it, moving the root while it is small and growing it
 * again, then strikes the victim it locked on to. The teleport state does this in two sequences,
 * the first ending in Reappear, which starts the second. That one ends with an event leading to
 * the attack if a victim was found, or back to stand-by if not. lockedOnTarget carries the victim
 * from Reappear to Attack. When a hunt ends, _return plays a similar vanishing and reappearing
 * back to the place and facing that OnPlaced stored.
 */
#include "stage/monster/kinds/monster_slender_man.h"

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/physics/physics_world.h"
#include "engine/resources/archive.h"
#include "engine/tween/tweens.h"
#include "stage/monster/attack_guid.h"
#include "stage/monster/attack_types.h"
#include "stage/monster/kinds/kind_support.h"

namespace dusk {

void Monster_SlenderMan::Serialize(engine::Archive& ar) {
  ar.Field("rendererTransform", rendererTransform);
  ar.Field("slenderManTransform", slenderManTransform);
  ar.Field("tentacleTransform", tentacleTransform);
  ar.Field("animator", animator);
  ar.Field("victimScanner", victimScanner);
}

void Monster_SlenderMan::OnInitialize() {
  // Read before any tween has touched the figure, since the return after a hunt restores this
  // size.
  if (engine::GameObject* figure = slenderManTransform.Get())
    _originalScale = figure->transform().LocalScale();
  else
    engine::Log::Error("[Monster_SlenderMan] " + gameObject().Name() +
                       " has no figure to vanish and reappear; it strikes unseen.");
  FindScanner();
  _standBy = std::make_unique<StandBy>(static_cast<IMonsterVariation&>(*this));
  _attack = std::make_unique<SimpleAttack>(static_cast<ISimpleAttacker&>(*this));
  _cooldown = std::make_unique<Cooldown>(static_cast<IMonsterVariation&>(*this));
  FixedUpdateFSM& fsm = AddAttackMachine();
  fsm.AddTransition(*_standBy, _teleport, FSM::FINISHED);
  fsm.AddTransition(_teleport, *_attack, FSM::FINISHED);
  // Finding nobody to appear beside skips both the strike and the cooldown.
  fsm.AddTransition(_teleport, *_standBy, ATTACK_FAIL);
  fsm.AddTransition(*_attack, *_cooldown, FSM::FINISHED);
  fsm.AddTransition(*_cooldown, *_standBy, FSM::FINISHED);
  fsm.SetInitialState(*_standBy);
}

void Monster_SlenderMan::OnPlaced() {
  // Position comes from the root and facing from the renderer, because teleporting moves the one
  // and turns the other.
  _startPoint = transform().Position();
  if (engine::GameObject* r = rendererTransform.Get()) _startFacing = r->transform().Rotation();
}

void Monster_SlenderMan::OnStartHunting() {
  // A return still under way from the last hunt ends where it was going.
  _return.Kill(/*complete=*/true);
  // Runs after the return is settled, so that the hunt starts from the slot and not from halfway
  // back.
  MonsterKind::OnStartHunting();
}

engine::Tween Monster_SlenderMan::ScaleTentacle(float to, engine::Ease ease) {
  engine::GameObject* tentacle = tentacleTransform.Get();
  // An empty tween tests false, which lets callers leave a missing tentacle out of their sequence.
  if (!tentacle) return engine::Tween();
  return engine::Tweens::Scale(tentacle->transform(), to, VANISH_TIME)
      .SetEase(ease)
      .SetUpdate(engine::UpdateKind::Fixed)
      .SetLink(gameObject());
}

void Monster_SlenderMan::OnFinishHunting() {
  MonsterKind::OnFinishHunting();
  lockedOnTarget = VictimRef();
  // Killed without completing, so the new return starts from whatever place and size the figure
  // has now.
  _return.Kill();
  engine::GameObject* figure = slenderManTransform.Get();
  const engine::Vec3 away = transform().Position() - _startPoint;
  // This is a squared length, so 1e-6 stands for a distance of 0.001.
  if (glm::dot(away, away) < 1e-6f) {
    // Never left its slot this hunt: it only comes whole again if it was caught vanishing.
    engine::Sequence whole = engine::Tweens::NewSequence();
    bool any = false;
    if (figure && figure->transform().LocalScale() != _originalScale) {
      whole.Append(engine::Tweens::Scale(figure->transform(), _originalScale, VANISH_TIME));
      any = true;
    }
    if (engine::GameObject* tentacle = tentacleTransform.Get();
        tentacle && tentacle->transform().LocalScale() != engine::Vec3(1)) {
      // Inserted at time 0 to run alongside the figure's tween, which also works if the figure
      // needed none and the sequence is still empty.
      whole.Insert(0, ScaleTentacle(1, engine::Ease::Linear));
      any = true;
    }
    whole.SetUpdate(engine::UpdateKind::Fixed).SetLink(gameObject());
    // A sequence with nothing in it is discarded instead of being kept as a return under way.
    if (any)
      _return = whole;
    else
      whole.Kill();
    return;
  }
  // Back to its slot: vanish, move, reappear, facing the way it was placed.
  engine::Sequence seq = engine::Tweens::NewSequence();
  if (figure) seq.Append(engine::Tweens::Scale(figure->transform(), VANISHED_SCALE, VANISH_TIME));
  // Join runs the tentacle together with the figure's tween just appended. Without a figure there
  // is no such tween, so the tentacle takes the step itself.
  if (engine::Tween t = ScaleTentacle(0, engine::Ease::Linear)) {
    if (figure)
      seq.Join(t);
    else
      seq.Append(t);
  }
  engine::Handle<engine::Component> self = GetHandle();
  // Placed between shrinking and growing, so the jump happens while the figure is at its smallest.
  // The handle covers a monster that is gone by then.
  seq.AppendCallback([self] {
    auto* s = static_cast<Monster_SlenderMan*>(self.Get());
    if (!s) return;
    s->transform().SetPosition(s->_startPoint);
    if (engine::GameObject* r = s->rendererTransform.Get())
      r->transform().SetRotation(s->_startFacing);
  });
  // Grows to the stored size and not to the one at the start of the return, which may have been
  // caught partly shrunk.
  if (figure) seq.Append(engine::Tweens::Scale(figure->transform(), _originalScale, VANISH_TIME));
  if (engine::Tween t = ScaleTentacle(1, engine::Ease::Linear)) {
    if (figure)
      seq.Join(t);
    else
      seq.Append(t);
  }
  seq.SetUpdate(engine::UpdateKind::Fixed).SetLink(gameObject());
  _return = seq;
}

engine::Vec3 Monster_SlenderMan::ReappearPoint(const engine::Vec3& victim) const {
  // A point in the disc around the victim with floor under it, so the figure never stands in
  // the air beyond a wall or out in the dark around the house. Where no floor is found at all
  // (none is marked), the first point drawn is as good as any.
  engine::PhysicsWorld& physics = engine::Physics();
  const engine::LayerMask road = engine::LayerMask::Of(engine::kLayerRoad);
  engine::Vec3 first = victim;
  for (int i = 0; i < REAPPEAR_TRIES; ++i) {
    const engine::Vec2 p = engine::Random::InsideUnitCircle();
    // The offset lies in the ground plane and keeps the victim's height: a draw of (0.5, -0.5)
    // with a radius of 2 would give (1, 0, -1).
    const engine::Vec3 at = victim + engine::Vec3(REAPPEAR_RADIUS * p.x, 0, REAPPEAR_RADIUS * p.y);
    if (i == 0) first = at;
    // The ray starts FLOOR_PROBE above the point and is twice that long, so it finds floor as far
    // below as above. It only answers whether there is floor; the point's height is not adjusted
    // to it.
    if (physics.Raycast(at + engine::Vec3(0, FLOOR_PROBE, 0), engine::Vec3(0, -1, 0),
                        2 * FLOOR_PROBE, road, nullptr))
      return at;
  }
  return first;
}

void Monster_SlenderMan::FaceTowards(const engine::Vec3& point) {
  engine::GameObject* r = rendererTransform.Get();
  if (!r) return;
  engine::Vec3 from = r->transform().Position();
  engine::Vec3 to = point;
  to.y = from.y;
  // Two points this close, within 0.0001 on the level, give no usable direction, so the old facing
  // stays.
  if (glm::dot(to - from, to - from) < 1e-8f) return;
  r->transform().SetRotation(kinds::LookRotationFromTo(from, to));
}

void Monster_SlenderMan::SlenderManTeleport::OnEnter() {
  Monster_SlenderMan& s = _target;
  engine::GameObject* figure = s.slenderManTransform.Get();
  _scaleAtEntry = figure ? figure->transform().LocalScale() : s._originalScale;
  // A multiplier of zero or less counts as 1, which keeps the division below valid. It shortens
  // only the hidden wait: a delay of 1 at a multiplier of 2 becomes 0.5, while the scaling times
  // stay the same.
  const float m = s._stats.speedMultiplier > 0 ? s._stats.speedMultiplier : 1.0f;
  _tween = engine::Tweens::NewSequence();
  if (figure)
    _tween.Append(engine::Tweens::Scale(figure->transform(), VANISHED_SCALE, VANISH_TIME)
                      .SetEase(engine::Ease::InBack));
  else
    _tween.AppendInterval(VANISH_TIME);
  if (engine::Tween t = s.ScaleTentacle(0, engine::Ease::InBack)) _tween.Join(t);
  _tween.AppendInterval(s._stats.previousDelay / m);
  // Capturing this relies on OnExit, which kills the sequence when the state is left.
  _tween.AppendCallback([this] { Reappear(); });
  _tween.SetUpdate(engine::UpdateKind::Fixed).SetLink(s.gameObject());
}

void Monster_SlenderMan::SlenderManTeleport::Reappear() {
  Monster_SlenderMan& s = _target;
  engine::GameObject* figure = s.slenderManTransform.Get();
  VictimScanner* scanner = s.Scanner();
  // The target is asked for only now, after the hidden wait, because the one that started the
  // attack may have gone or moved.
  IVictim* victim = scanner && scanner->HaveTarget() ? scanner->GetTarget() : nullptr;
  // Replaces the sequence whose callback is running. That callback was its last step, so nothing
  // is cut off, and OnExit will kill the new one.
  _tween = engine::Tweens::NewSequence();
  if (victim) {
    s.transform().SetPosition(s.ReappearPoint(victim->Transform().Position()));
    s.lockedOnTarget = VictimRef(victim);
    // Follows the move, because the direction is measured from where the renderer then stands.
    s.FaceTowards(victim->Transform().Position());
  } else if (figure) {
    figure->SetActive(true);
  }
  if (figure)
    _tween.Append(engine::Tweens::Scale(figure->transform(), _scaleAtEntry, VANISH_TIME)
                      .SetEase(engine::Ease::OutBack));
  else
    _tween.AppendInterval(VANISH_TIME);
  if (engine::Tween t = s.ScaleTentacle(1, engine::Ease::OutBack)) _tween.Join(t);
  const bool found = victim != nullptr;
  // The outcome is fixed before the figure grows back. A victim lost during that time still leads
  // to Attack, which checks it again.
  _tween.AppendCallback([this, found] { FSMEvent(found ? FSM::FINISHED : ATTACK_FAIL); });
  _tween.SetUpdate(engine::UpdateKind::Fixed).SetLink(s.gameObject());
}

void Monster_SlenderMan::SlenderManTeleport::OnExit() {
  // Kill first: the callbacks of a sequence caught mid-way must not run into a state that
  // has already been left.
  _tween.Kill();
}

void Monster_SlenderMan::Attack() {
  if (engine::Animator* a = animator.Get()) a->SetTrigger(TRIGGER_ATTACK);
  // The animation plays even if the victim can no longer be struck; only the blow and the strike
  // count depend on it. Either way the state finishes, so the cooldown follows.
  if (IVictim* v = lockedOnTarget.Get(); v && v->IsTargetable()) {
    ++_strikes;
    v->TakeAttack(
        AttackData(&gameObject(), _stats.damage, MonsterAttackType::Hit, DrawAttackGuid()));
  }
  RaiseAttackEvent(FSM::FINISHED);
}

// Answers false for each state while the machine is stopped or not yet made.
bool Monster_SlenderMan::IsIn(const State* state) const {
  const FixedUpdateFSM* fsm = AttackFsm();
  return fsm && fsm->IsRunning() && fsm->CurrentState() == state;
}
bool Monster_SlenderMan::IsInStandBy() const { return IsIn(_standBy.get()); }
bool Monster_SlenderMan::IsTeleporting() const { return IsIn(&_teleport); }
bool Monster_SlenderMan::IsAttacking() const { return IsIn(_attack.get()); }
bool Monster_SlenderMan::IsInCooldown() const { return IsIn(_cooldown.get()); }

}  // namespace dusk
