#pragma once
// One person who enters the haunted house with a wave and runs its path to the exit. The
// wave manager sees it as an enemy, the monsters as a victim. It carries its own machine,
// stepped once per physics step (Idle, Panic, Running, Teleporting, Dead, Exit), its hit
// points, its death presentation and its physical body.
//
// Calls made between two physics steps (attacks, triggers) only raise events; the machine
// changes state at its next step. TakeAttack is the exception in one respect: it takes the
// hit points at once, so a second attack in the same step already finds the visitor dead.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/rx/rx.h"
#include "stage/monster/attack_types.h"
#include "stage/visitor/running/moving_walk_bonus.h"
#include "stage/wave/enemy.h"

namespace engine {
class Animator;
class Archive;
class CapsuleCollider;
namespace render {
class ParticleSystem;
}
}  // namespace engine

namespace dusk {

class FSM;
class ITeleportDestination;
class PathDrawer;
class PathProvider;
class Running;
class VisitorBodyController;
class VisitorDeadHandler;
class VisitorFSM;
class VisitorHP;
class VisitorRenderer;

class Visitor final : public engine::Component, public IEnemy, public IVictim {
 public:
  // Content and code agree on these.
  static constexpr const char* kTag = "Visitor";
  static constexpr const char* kParamPanic = "panic";
  static constexpr const char* kParamRunning = "running";
  static constexpr const char* kParamSpeedMultiplier = "speedMultiplier";
  static constexpr const char* kParamTimeOffset = "timeOffset";

  Visitor();
  ~Visitor() override;

  // ------------------------------------------------------------------ IEnemy
  engine::rx::Observable<IEnemy*> OnKilled() const override { return _onKilled.AsObservable(); }
  bool IsAlive() const override;
  bool IsBoss() const override;
  int CoinReward() const override { return coinReward; }
  // Itself and the split children that would still come out of it.
  int EnemyCount() const override { return 1 + static_cast<int>(split.size()); }
  void Initialize() override;
  void StartRunning() override;
  void SetExitPoint(const engine::Vec3& point) override;
  void SetArrived() override;
  void Remove() override;

  // ------------------------------------------------------------------ IVictim
  engine::rx::Observable<engine::rx::Unit> OnVictimKilled() const override {
    return _onVictimKilled.AsObservable();
  }
  engine::rx::Observable<engine::rx::Unit> OnTeleport() const override {
    return _onTeleport.AsObservable();
  }
  bool IsTargetable() const override;
  float DistanceLeft() const override { return _distanceLeft; }
  IVictimBodyController* BodyController() const override;
  engine::Transform& Transform() const override { return transform(); }
  bool TakeAttack(const AttackData& attackData) override;
  void Disappear() override;
  void SetSpeedMultiplier(float multiplier) override;

  // ------------------------------------------------------------------ other operations
  // Duplicates made by a gate skip the panic pause.
  void StartRunningImmediately();
  void TeleportTo(ITeleportDestination& destination);
  void SetMovingWalkBonus(const engine::Vec3& vector);
  void DeactivateMovingWalkBonus();
  // Takes effect at the next entry into Running.
  void SetPathOffset(const engine::Vec3& offset) { _pathOffset = offset; }
  const std::vector<engine::Handle<Visitor>>& GetSplit() const { return split; }
  // `to` runs on from where `from` is on its path: same provider, same path index.
  static void CopyPath(Visitor& from, Visitor& to);
  static void CopyHP(Visitor& from, Visitor& to);

  engine::rx::Observable<engine::rx::Unit> OnStartRunning() const {
    return _onStartRunning.AsObservable();
  }
  engine::rx::Observable<engine::rx::Unit> OnExitRunning() const {
    return _onExitRunning.AsObservable();
  }

  // ------------------------------------------------------------------ for the states
  // The Running state raises these on entry and exit; it writes DistanceLeft as it runs.
  void NotifyStartRunning() { _onStartRunning.OnNext(); }
  void NotifyExitRunning() { _onExitRunning.OnNext(); }
  void SetDistanceLeft(float distance) { _distanceLeft = distance; }
  // The Dead state tells everyone who follows the visitor, once, in this order: OnKilled,
  // OnVictimKilled, then the VisitorKilled event.
  void NotifyDead();
  // An event on the visitor's machine (VisitorFSM ids); ignored before Initialize.
  void RaiseEvent(int eventId);

  // Null before Initialize.
  VisitorFSM* Fsm() const;
  // The state the machine is in now, not one it will change to at its next step.
  bool IsInRunningState() const;
  Running* RunningState() const { return _runningState; }

  float PanicPauseTime() const { return panicPauseTime; }
  float PanicSpeed() const { return panicSpeed; }
  float SpeedMultiplier() const { return _speedMultiplier; }
  float ArrivedDistance() const { return _arrivedDistance; }
  const engine::Vec3& PathOffset() const { return _pathOffset; }
  int RandomSeed() const { return randomSeed; }
  int PortalEnterFXId() const { return portalEnterFXId; }
  int PortalExitFXId() const { return portalExitFXId; }
  PathDrawer* GetPathDrawer() const;
  // For visitors made in code; read by the next Initialize.
  void SetPathDrawer(PathDrawer* drawer);
  // Shared: duplicates and portals hand providers from one visitor to the next.
  const std::shared_ptr<PathProvider>& GetPathProvider() const { return _pathProvider; }
  void SetPathProvider(std::shared_ptr<PathProvider> provider) {
    _pathProvider = std::move(provider);
  }
  MovingWalkBonus& GetMovingWalkBonus() { return _movingWalkBonus; }
  const MovingWalkBonus& GetMovingWalkBonus() const { return _movingWalkBonus; }

  VisitorHP* HP() const;
  VisitorDeadHandler* DeadHandler() const;
  VisitorBodyController* Body() const;
  VisitorRenderer* Renderer() const { return _visitorRenderer.Get(); }
  engine::Animator* GetAnimator() const;
  engine::CapsuleCollider* MainCollider() const;
  engine::GameObject* ExclamationMark() const { return exclamationMark.Get(); }
  engine::render::ParticleSystem* HitFX() const;

  // Each does nothing when the part is missing from the template.
  void SetMainColliderEnabled(bool enabled);
  void SetExclamationMarkVisible(bool visible);
  void SetAnimatorBool(const char* name, bool value);
  void SetAnimatorEnabled(bool enabled);

  // ------------------------------------------------------------------ lifecycle
  void Awake() override;
  void OnEnable() override;

  void Serialize(engine::Archive& ar);

 private:
  friend class VisitorSplitter;

  void FindRenderer();
  void BuildMachine();
  void DropStrayMachines();
  // Brings out the hidden split children around this visitor as it dies.
  void Split();

  // What the running step reads and writes of every visitor, every step, side by side: a
  // crowd of a thousand spends its step waiting on memory, and one line of it is one wait.
  float panicSpeed = 4;  // authored
  float _speedMultiplier = 1;
  float _arrivedDistance = 1;
  float _distanceLeft = 0;
  MovingWalkBonus _movingWalkBonus;

  engine::rx::Subject<engine::rx::Unit> _onVictimKilled;
  engine::rx::Subject<IEnemy*> _onKilled;
  engine::rx::Subject<engine::rx::Unit> _onStartRunning;
  engine::rx::Subject<engine::rx::Unit> _onExitRunning;
  engine::rx::Subject<engine::rx::Unit> _onTeleport;

  // Authored on the template (names as content writes them).
  int coinReward = 10;
  engine::Handle<PathDrawer> pathDrawer;
  std::vector<engine::Handle<Visitor>> split;
  int randomSeed = 0;
  float panicPauseTime = 1;
  engine::Handle<VisitorHP> hp;
  engine::Handle<VisitorDeadHandler> deadHandler;
  int portalEnterFXId = 0;
  int portalExitFXId = 0;
  std::vector<int> hitSfxIds;  // every damaging attack but an abduction
  std::vector<int> abductSfxIds;
  engine::Handle<VisitorBodyController> bodyController;
  engine::Handle<engine::render::ParticleSystem> hitFX;
  engine::Handle<engine::GameObject> exclamationMark;
  engine::Handle<engine::CapsuleCollider> mainCollider;

  // Made at Initialize.
  engine::Handle<VisitorFSM> _fsm;
  std::shared_ptr<PathProvider> _pathProvider;
  engine::Vec3 _pathOffset{0, 0, 0};
  Running* _runningState = nullptr;  // owned by the machine
  engine::Handle<VisitorRenderer> _visitorRenderer;
  bool _timeOffsetSet = false;
  // Kept so that a provider made by a later Initialize still ends at the exit.
  engine::Vec3 _exitPoint{0, 0, 0};
  bool _hasExitPoint = false;
  bool _deathNotified = false;
};

}  // namespace dusk
