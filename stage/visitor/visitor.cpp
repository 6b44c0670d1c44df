#include "stage/visitor/visitor.h"

#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/physics/collider.h"
#include "engine/render/particles.h"
#include "engine/resources/archive.h"
#include "framework/event_bus.h"
#include "framework/game_events.h"
#include "stage/visitor/running/moving_walk_bonus.h"
#include "stage/visitor/running/path_drawer.h"
#include "stage/visitor/running/path_provider.h"
#include "stage/visitor/running/running_state.h"
#include "stage/visitor/running/teleport_destination.h"
#include "stage/visitor/visitor_body_controller.h"
#include "stage/visitor/visitor_dead_handler.h"
#include "stage/visitor/visitor_fsm.h"
#include "stage/visitor/visitor_hp.h"
#include "stage/visitor/visitor_renderer.h"
#include "stage/visitor/visitor_splitter.h"
#include "stage/visitor/visitor_states.h"

namespace dusk {

namespace {
// Effects of a portal stand this far above the visitor's feet.
constexpr float kPortalFXHeight = 1.0f;
// How much further than its capsule a visitor may stay from a path point and still count it
// as reached.
constexpr float kArrivedMargin = 0.1f;
}  // namespace

Visitor::Visitor() = default;

Visitor::~Visitor() = default;

void Visitor::Serialize(engine::Archive& ar) {
  ar.Field("coinReward", coinReward);
  ar.Field("pathDrawer", pathDrawer);
  ar.Field("split", split);
  ar.Field("randomSeed", randomSeed);
  ar.Field("panicPauseTime", panicPauseTime);
  ar.Field("panicSpeed", panicSpeed);
  ar.Field("hp", hp);
  ar.Field("deadHandler", deadHandler);
  ar.Field("portalEnterFXId", portalEnterFXId);
  ar.Field("portalExitFXId", portalExitFXId);
  ar.Field("hitSfxIds", hitSfxIds);
  ar.Field("abductSfxIds", abductSfxIds);
  ar.Field("bodyController", bodyController);
  ar.Field("hitFX", hitFX);
  ar.Field("exclamationMark", exclamationMark);
  ar.Field("mainCollider", mainCollider);
}

// ---------------------------------------------------------------- lifecycle

void Visitor::Awake() {
  // The exit lets out only objects tagged as visitors; a template that forgot the tag still
  // gets it, one that chose another tag keeps it.
  if (gameObject().CompareTag("Untagged")) gameObject().SetTag(kTag);
  FindRenderer();
  // Parts on the visitor's own object stand in for references the template left out.
  engine::GameObject& self = gameObject();
  if (!hp)
    if (auto* c = self.GetComponent<VisitorHP>()) hp = c->HandleAs<VisitorHP>();
  if (!deadHandler)
    if (auto* c = self.GetComponent<VisitorDeadHandler>())
      deadHandler = c->HandleAs<VisitorDeadHandler>();
  if (!bodyController)
    if (auto* c = self.GetComponent<VisitorBodyController>())
      bodyController = c->HandleAs<VisitorBodyController>();
  if (!mainCollider)
    if (auto* c = self.GetComponent<engine::CapsuleCollider>())
      mainCollider = c->HandleAs<engine::CapsuleCollider>();
  if (!hp)
    engine::Log::Error(engine::Format(
        "Visitor '{0}' has no VisitorHP: it cannot be hurt and never dies.", self.Name()));
  DropStrayMachines();
}

void Visitor::DropStrayMachines() {
  // The machine is state, not content: a copy of a live visitor (a gate's, a wave's) comes
  // with an empty one that no state was ever added to. Only the machine Initialize builds
  // may step the visitor.
  std::vector<VisitorFSM*> machines;
  gameObject().GetComponents(machines);
  for (VisitorFSM* machine : machines)
    if (machine != _fsm.Get() && !machine->IsDestroying()) engine::Destroy(*machine);
}

void Visitor::OnEnable() {
  if (_timeOffsetSet) return;
  _timeOffsetSet = true;
  // Visitors of one wave must not run in step with each other.
  if (engine::Animator* animator = GetAnimator())
    animator->SetFloat(kParamTimeOffset, engine::Random::Value());
}

void Visitor::FindRenderer() {
  if (_visitorRenderer) return;
  if (auto* r = gameObject().GetComponentInChildren<VisitorRenderer>(/*includeInactive=*/true))
    _visitorRenderer = r->HandleAs<VisitorRenderer>();
}

// ---------------------------------------------------------------- parts

VisitorFSM* Visitor::Fsm() const { return _fsm.Get(); }
VisitorHP* Visitor::HP() const { return hp.Get(); }
VisitorDeadHandler* Visitor::DeadHandler() const { return deadHandler.Get(); }
VisitorBodyController* Visitor::Body() const { return bodyController.Get(); }
PathDrawer* Visitor::GetPathDrawer() const { return pathDrawer.Get(); }

void Visitor::SetPathDrawer(PathDrawer* drawer) {
  pathDrawer = drawer ? drawer->HandleAs<PathDrawer>() : engine::Handle<PathDrawer>();
}
engine::CapsuleCollider* Visitor::MainCollider() const { return mainCollider.Get(); }
engine::render::ParticleSystem* Visitor::HitFX() const { return hitFX.Get(); }

engine::Animator* Visitor::GetAnimator() const {
  VisitorRenderer* r = _visitorRenderer.Get();
  return r ? r->GetAnimator() : nullptr;
}

IVictimBodyController* Visitor::BodyController() const { return bodyController.Get(); }

void Visitor::SetMainColliderEnabled(bool enabled) {
  if (engine::CapsuleCollider* c = mainCollider.Get()) c->SetEnabled(enabled);
}

void Visitor::SetExclamationMarkVisible(bool visible) {
  if (engine::GameObject* mark = exclamationMark.Get()) mark->SetActive(visible);
}

void Visitor::SetAnimatorBool(const char* name, bool value) {
  if (engine::Animator* animator = GetAnimator()) animator->SetBool(name, value);
}

void Visitor::SetAnimatorEnabled(bool enabled) {
  if (engine::Animator* animator = GetAnimator()) animator->SetEnabled(enabled);
}

// ---------------------------------------------------------------- the machine

void Visitor::Initialize() {
  FindRenderer();
  SetSpeedMultiplier(1);

  _pathProvider = std::make_shared<PathProvider>(pathDrawer.Get());
  if (_hasExitPoint) _pathProvider->SetExitPoint(_exitPoint);

  if (engine::CapsuleCollider* c = mainCollider.Get())
    _arrivedDistance = c->Radius() + kArrivedMargin;

  _deathNotified = false;
  if (VisitorHP* points = hp.Get()) points->Initialize();

  BuildMachine();
}

void Visitor::BuildMachine() {
  // A visitor made ready again (a reloaded wave, a copy) starts over on a new machine. The
  // old one is left where it stands and goes at the end of the step, keeping its states.
  if (VisitorFSM* old = _fsm.Get()) {
    old->StopRunning();
    engine::Destroy(*old);
  }
  VisitorFSM& fsm = gameObject().AddComponent<VisitorFSM>();
  _fsm = fsm.HandleAs<VisitorFSM>();
  DropStrayMachines();

  auto& idle = fsm.Own(std::make_unique<visitor_states::Idle>(*this));
  auto& panic = fsm.Own(std::make_unique<visitor_states::Panic>(*this));
  auto& running = fsm.Own(std::make_unique<Running>(*this));
  auto& teleporting = fsm.Own(std::make_unique<visitor_states::Teleporting>(*this));
  auto& dead = fsm.Own(std::make_unique<visitor_states::Dead>(*this));
  auto& exit = fsm.Own(std::make_unique<visitor_states::Exit>(*this));
  _runningState = &running;

  fsm.AddTransition(idle, panic, VisitorFSM::PANIC);
  fsm.AddTransition(idle, running, VisitorFSM::RUN_IMMEDIATELY);
  fsm.AddTransition(panic, running, FSM::FINISHED);
  fsm.AddTransition(running, dead, VisitorFSM::KILLED);
  fsm.AddTransition(running, teleporting, VisitorFSM::TELEPORT);
  fsm.AddTransition(running, exit, VisitorFSM::EXIT);
  fsm.AddTransition(teleporting, running, FSM::FINISHED);
  // Dead and Exit have no way out.
  fsm.SetInitialState(idle);
  fsm.StartRunning();
}

void Visitor::RaiseEvent(int eventId) {
  if (VisitorFSM* fsm = _fsm.Get()) fsm->Event(eventId);
}

bool Visitor::IsInRunningState() const {
  const VisitorFSM* fsm = _fsm.Get();
  return fsm && fsm->IsRunning() && _runningState && fsm->CurrentState() == _runningState;
}

// ---------------------------------------------------------------- IEnemy

bool Visitor::IsAlive() const {
  // Without hit points a visitor cannot die: it is alive until it leaves.
  const VisitorHP* points = hp.Get();
  return !points || !points->IsDead();
}

bool Visitor::IsBoss() const {
  const VisitorHP* points = hp.Get();
  return points && points->IsBossVisitor();
}

void Visitor::StartRunning() { RaiseEvent(VisitorFSM::PANIC); }

void Visitor::StartRunningImmediately() { RaiseEvent(VisitorFSM::RUN_IMMEDIATELY); }

void Visitor::SetExitPoint(const engine::Vec3& point) {
  _exitPoint = point;
  _hasExitPoint = true;
  if (_pathProvider) _pathProvider->SetExitPoint(point);
}

void Visitor::SetArrived() { RaiseEvent(VisitorFSM::EXIT); }

void Visitor::Remove() {
  if (IsDestroyed() || IsDestroying() || gameObject().IsDestroying()) return;
  engine::Destroy(gameObject());
}

// ---------------------------------------------------------------- IVictim

bool Visitor::IsTargetable() const {
  if (IsDestroyed() || gameObject().IsDestroying()) return false;
  // One that cannot be hurt is not worth a monster's attack.
  return hp && IsAlive() && IsInRunningState();
}

bool Visitor::TakeAttack(const AttackData& attackData) {
  VisitorHP* points = hp.Get();
  if (!points || points->IsDead() || points->IsInvincible()) return false;
  if (!IsInRunningState()) return false;

  if (points->TakeDamage(attackData)) {
    if (engine::render::ParticleSystem* fx = hitFX.Get()) fx->Play();
    const std::vector<int>& sounds =
        attackData.attackType == MonsterAttackType::Abduct ? abductSfxIds : hitSfxIds;
    PlaySFX::Play(std::span<const int>(sounds), transform().Position());
  }
  if (points->Current() > 0) return false;

  if (VisitorDeadHandler* handler = deadHandler.Get()) handler->HandleDead(attackData);
  if (!split.empty()) {
    if (VisitorRenderer* visual = _visitorRenderer.Get()) visual->gameObject().SetActive(false);
    Split();
  }
  RaiseEvent(VisitorFSM::KILLED);
  return true;
}

void Visitor::Split() {
  engine::Transform* parent = transform().Parent();
  for (const engine::Handle<Visitor>& handle : split) {
    Visitor* child = handle.Get();
    if (!child || child == this) continue;
    child->transform().SetParent(parent);
    child->gameObject().SetActive(true);
    // A child nobody made ready (its parent came from a generator, say) would stand frozen
    // for good, neither running nor dying: it gets its machine now and starts with the toss.
    if (!child->Fsm()) child->Initialize();
    child->SetMainColliderEnabled(false);
    CopyPath(*this, *child);
    VisitorSplitter::SplitToRandomPosition(*child);
  }
}

void Visitor::Disappear() {
  // Carried off the very step it died, its machine has not reached Dead yet and, hidden,
  // never would: its death is told now, so its wave still counts it.
  if (const VisitorHP* points = hp.Get(); points && points->IsDead()) NotifyDead();
  gameObject().SetActive(false);
}

void Visitor::SetSpeedMultiplier(float multiplier) {
  _speedMultiplier = multiplier;
  if (engine::Animator* animator = GetAnimator())
    animator->SetFloat(kParamSpeedMultiplier, multiplier);
}

void Visitor::NotifyDead() {
  // Once: from Disappear or from the Dead state, whichever comes first.
  if (_deathNotified) return;
  _deathNotified = true;
  _onKilled.OnNext(this);
  _onVictimKilled.OnNext();
  EventBus::Broadcast(VisitorKilled{.visitor = this});
}

// ---------------------------------------------------------------- paths, portals, walkways

void Visitor::TeleportTo(ITeleportDestination& destination) {
  const engine::Vec3 up(0, kPortalFXHeight, 0);
  PlayFX::Play(portalEnterFXId, transform().Position() + up, nullptr, /*includeSFX=*/true);
  _onTeleport.OnNext();
  RaiseEvent(VisitorFSM::TELEPORT);
  if (_runningState) _runningState->currentPathIndex = 0;
  _pathProvider = destination.GetPathProvider();
  transform().SetPosition(destination.GetExitPosition());
  PlayFX::Play(portalExitFXId, transform().Position() + up, nullptr, /*includeSFX=*/true);
  if (_pathProvider) {
    const std::vector<engine::Vec3>& path = _pathProvider->GetPath();
    // An exit path needs a second point to face; with fewer the visitor keeps its heading.
    if (path.size() >= 2) transform().LookAt(path[1]);
  }
}

void Visitor::SetMovingWalkBonus(const engine::Vec3& vector) { _movingWalkBonus.Activate(vector); }

void Visitor::DeactivateMovingWalkBonus() { _movingWalkBonus.Deactivate(); }

void Visitor::CopyPath(Visitor& from, Visitor& to) {
  to._pathProvider = from._pathProvider;
  if (from._runningState && to._runningState)
    to._runningState->currentPathIndex = from._runningState->currentPathIndex;
}

void Visitor::CopyHP(Visitor& from, Visitor& to) {
  VisitorHP* source = from.hp.Get();
  VisitorHP* target = to.hp.Get();
  if (source && target) target->SetHP(source->Current());
}

}  // namespace dusk
