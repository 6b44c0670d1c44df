/*
 * Takes a monster from dragging through placement into hunting, and tells its kind component when
 * it is placed and when hunting starts or ends. Initialize has to run first: it finds the kind,
 * builds the state machine and starts it. OnDeployed, StartHunting and FinishHunting then only ask
 * the machine to move on, and do nothing in the wrong state. The state classes pass the change to
 * the kind when the machine makes it.
 */
#include "stage/monster/monster.h"

#include "engine/core/engine.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/resources/archive.h"
#include "framework/game_events.h"

namespace dusk {

namespace monster_states {

void Placing::OnExit() {
  if (IMonsterVariation* kind = _target.Variation()) kind->OnPlaced();
}

void Hunting::OnEnter() {
  if (IMonsterVariation* kind = _target.Variation()) kind->OnStartHunting();
}

void Hunting::OnExit() {
  if (IMonsterVariation* kind = _target.Variation()) kind->OnFinishHunting();
}

}  // namespace monster_states

Monster::Monster() = default;
Monster::~Monster() = default;

void Monster::Serialize(engine::Archive& ar) {
  ar.Field("os", os, {{"Both", OS::Both}, {"Android", OS::Android}, {"iOS", OS::iOS}});
  ar.Field("info", info);
  ar.Field("level", level);
  ar.Field("stats", stats);
  ar.Field("headPoint", headPoint);
  ar.Field("tutorialPoint", tutorialPoint);
  ar.Field("rendererObject", rendererObject);
  ar.Field("rendererObjects", rendererObjects);
  ar.Field("dragPositionOffset", dragPositionOffset);
  ar.Field("deployedSFXId", deployedSFXId);
}

engine::Transform& Monster::HeadPoint() const {
  if (engine::GameObject* head = headPoint.Get()) return head->transform();
  return transform();
}

// Linear in the level: level 1 gives 1.0, level 3 gives 1 + 2 x 0.15 = 1.3.
float Monster::SpeedMultiplierForCardLevel(int cardLevel) {
  return 1.0f + static_cast<float>(cardLevel - 1) * SPEED_MULTIPLIER_PER_LEVEL;
}

// The states do not exist before the first Initialize, so a null state answers false. A true
// result also proves that the machine is alive, which lets the callers below use _fsm unchecked.
bool Monster::IsIn(const State* state) const {
  const FSM* fsm = _fsm.Get();
  return state && fsm && fsm->IsRunning() && fsm->CurrentState() == state;
}

bool Monster::IsInPlacing() const { return IsIn(_placing.get()); }
bool Monster::IsInIdle() const { return IsIn(_idle.get()); }
bool Monster::IsInHunting() const { return IsIn(_hunting.get()); }

void Monster::Initialize() {
  stats.speedMultiplier = 1;
  _isPlaced = false;
  // Later calls reuse the kind, machine and states; running this block again would add a second
  // FSM to the object.
  if (_isFirstInitialize) {
    for (const auto& c : gameObject().Components()) {
      if (c.get() == this || c->IsDestroying()) continue;
      if (auto* kind = dynamic_cast<IMonsterVariation*>(c.get())) {
        _monsterVariation = kind;
        break;
      }
    }
    if (_monsterVariation)
      _monsterVariation->Initialize(stats);
    else
      engine::Log::Error(engine::Format(
          "[Monster] {0} (id {1}, level {2}) has no kind component; it will never attack.",
          gameObject().Name(), info.id, level));
    FSM& fsm = gameObject().AddComponent<FSM>();
    _fsm = fsm.HandleAs<FSM>();
    _placing = std::make_unique<monster_states::Placing>(*this);
    _idle = std::make_unique<monster_states::Idle>(*this);
    _hunting = std::make_unique<monster_states::Hunting>(*this);
    // One event drives every transition, so its effect depends on the current state. That is why
    // the public calls check the state before finishing it.
    fsm.AddTransition(*_placing, *_idle, FSM::FINISHED);
    fsm.AddTransition(*_idle, *_hunting, FSM::FINISHED);
    fsm.AddTransition(*_hunting, *_idle, FSM::FINISHED);
    fsm.SetInitialState(*_placing);
    _isFirstInitialize = false;
  }
  if (FSM* fsm = _fsm.Get()) fsm->StartRunning();
  engine::GameObject* point = tutorialPoint.Get();
  _tutorialPoint = point ? point->GetHandle() : gameObject().GetHandle();
  PlaySFX::Play(deployedSFXId, transform().Position());
}

// Has no effect before the first Initialize, since the kind is not yet known.
void Monster::SetLevel(int cardLevel) {
  if (_monsterVariation)
    _monsterVariation->SetSpeedMultiplier(SpeedMultiplierForCardLevel(cardLevel));
}

void Monster::OnDeployed() {
  // A second call before the machine has moved on would tell the slot helpers twice.
  if (!IsInPlacing() || _isPlaced) return;
  // Set before the subject fires, because MonsterCollider reads IsPlaced while it is being
  // switched on and would switch itself off again.
  _isPlaced = true;
  _fsm->FinishCurrent();
  OnDeployedSubject.OnNext();
}

void Monster::StartHunting() {
  if (IsInIdle()) _fsm->FinishCurrent();
}

void Monster::FinishHunting() {
  if (IsInHunting()) _fsm->FinishCurrent();
}

void Monster::SetRendererActive(bool active) {
  if (engine::GameObject* r = rendererObject.Get()) r->SetActive(active);
  for (const engine::Handle<engine::GameObject>& h : rendererObjects)
    if (engine::GameObject* r = h.Get()) r->SetActive(active);
}

void Monster::HideRenderer() { SetRendererActive(false); }
void Monster::ShowRenderer() { SetRendererActive(true); }

}  // namespace dusk
