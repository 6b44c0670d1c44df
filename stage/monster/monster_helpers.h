#pragma once
// Small components of monster templates and of the house scene that follow the placing of
// monsters.
#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/rx/rx.h"

namespace engine::render {
class CameraImpulseSource;
}  // namespace engine::render

namespace dusk {

class Monster;

// On a child for visuals that only make sense before placing (a drop shadow, a hint): hidden
// for good once its monster is placed.
class DeactivateOnMonsterPlaced final : public engine::Component {
 public:
  void OnEnable() override;

 private:
  bool _subscribed = false;
};

// On the house scene's object with the camera-shake source: one impulse per deployment.
class ImpulseOnMonsterPlaced final : public engine::Component {
 public:
  void Awake() override;
  void Start() override;

 private:
  engine::Handle<engine::render::CameraImpulseSource> _source;
};

// On a child that carries colliders which must only exist once placed (so a dragged monster
// never touches visitors or the pointer's rays).
class MonsterCollider final : public engine::Component {
 public:
  void Awake() override;
  void OnEnable() override;

 private:
  engine::Handle<Monster> _monster;
};

}  // namespace dusk
