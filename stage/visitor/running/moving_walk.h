#pragma once
// A moving walkway: a trigger volume that pushes every visitor on it along its forward axis.
// The push stays with the visitor for a moment after it steps off (MovingWalkBonus), and the
// belt's texture scrolls at the walkway's speed.
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/physics/collider.h"
#include "engine/resources/archive.h"

namespace engine::render {
class MeshRenderer;
}

namespace dusk {

class Visitor;

class MovingWalk final : public engine::Component, public engine::ITriggerListener {
 public:
  float BonusSpeed() const { return bonusSpeed; }
  // The push of this walkway, in units per second.
  engine::Vec3 BonusVector() const { return transform().Forward() * bonusSpeed; }

  // The belt's texture: its repeat follows the walkway's size, its offset runs with the push.
  engine::Vec2 TextureScale() const { return _textureScale; }
  engine::Vec2 TextureOffset() const { return engine::Vec2(0, _yOffset); }

  void Awake() override;
  void Update() override;

  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;

  void Serialize(engine::Archive& ar);

 private:
  float bonusSpeed = 2;
  engine::Handle<engine::render::MeshRenderer> meshRenderer;
  engine::Vec2 tiling{1, 1};

  engine::Vec2 _textureScale{1, 1};
  float _yOffset = 0;
};

// The visitor whose body volume (its main collider) `collider` is; null for anything else,
// the bones of a visitor's ragdoll included.
Visitor* VisitorOfCollider(engine::Collider& collider);

}  // namespace dusk
