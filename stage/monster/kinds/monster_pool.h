#pragma once
// A pool from which a fish leaps onto its victim: the fish rises where the victim stands,
// swallows everyone its mouth closes on, and sinks back with them.
#include <array>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/handle.h"
#include "engine/physics/collider.h"
#include "engine/physics/layers.h"
#include "engine/rx/rx.h"
#include "stage/monster/kinds/kind_support.h"
#include "stage/monster/monster_kind.h"
#include "stage/monster/victim_ref.h"

namespace engine {
class Archive;
}

namespace dusk {

class Monster_Pool final : public MonsterKind, public ISimpleAttacker {
 public:
  // Raised by Attack when nobody is there to leap at: back to StandBy without resting.
  static constexpr int ATTACK_CANCELED = 1;
  static constexpr int MOUTH_CAPACITY = 10;
  static constexpr float SWALLOW_SHRINK_TIME = 0.15f;
  static constexpr const char* PARAM_ATTACK_SPEED = "attackSpeed";
  static constexpr const char* EVENT_FISH_MOUTH_CLOSED = "FishMouthClosed";
  static constexpr const char* EVENT_FISH_SINK = "FishSink";

  void Attack() override;
  void OnDisable() override;
  void Serialize(engine::Archive& ar);

  // For tests and tools.
  bool IsInStandBy() const;
  bool IsAttacking() const;
  bool IsInCooldown() const;
  engine::GameObject* FishPoint() const { return fishPoint.Get(); }
  size_t SwallowedCount() const { return _killedVictims.size(); }
  void OnFishMouthClosed();
  void OnFishSink();

 protected:
  void OnInitialize() override;

 private:
  bool IsIn(const State* state) const;

  engine::Handle<engine::SphereCollider> hitCollider;
  engine::Handle<engine::GameObject> fishPoint;
  engine::Handle<engine::GameObject> fishMouth;
  engine::Handle<engine::GameObject> fishRenderer;
  engine::Handle<MonsterAnimationCallback> fishAnimationCallback;
  engine::Handle<engine::Animator> animator;

  std::vector<VictimRef> _killedVictims;
  engine::LayerMask _visitorLayerMask = engine::LayerMask::Nothing();
  std::array<engine::Collider*, MOUTH_CAPACITY> _mouthScanResult{};
  engine::rx::Disposable _mouthClosed;
  engine::rx::Disposable _sink;

  AttackCycle _cycle;
  std::unique_ptr<SimpleAttack> _attack;
};

}  // namespace dusk
