/*
 * Scrolls a belt texture and switches a push on and off for visitors entering and leaving the
 * trigger. The push itself is applied by the visitor, which receives the vector once, on entry.
 */
#include "stage/visitor/running/moving_walk.h"

#include "engine/core/engine.h"
#include "engine/render/components.h"
#include "stage/visitor/visitor.h"

namespace dusk {

// A ragdoll bone also finds the visitor through its parents; comparing with the main collider
// rejects it.
Visitor* VisitorOfCollider(engine::Collider& collider) {
  Visitor* visitor = collider.gameObject().GetComponentInParent<Visitor>();
  if (!visitor || visitor->MainCollider() != &collider) return nullptr;
  return visitor;
}

void MovingWalk::Awake() {
  // Authored walkways are unit boxes scaled to size; one texture repeat per ten units.
  const engine::Vec3& scale = transform().LocalScale();
  // A walkway scaled to 4 by 20 with tiling 1 repeats the texture 0.4 by 2 times.
  _textureScale = engine::Vec2(scale.x / 10.0f * tiling.x, scale.z / 10.0f * tiling.y);
  if (engine::render::MeshRenderer* belt = meshRenderer.Get()) {
    belt->material.textureScale = _textureScale;
    belt->material.textureOffset = TextureOffset();
  }
}

void MovingWalk::Update() {
  // Half the speed: a bonusSpeed of 2 scrolls one whole repeat per second.
  _yOffset += gameObject().GetEngine().Time().deltaTime * bonusSpeed * 0.5f;
  if (engine::render::MeshRenderer* belt = meshRenderer.Get())
    belt->material.textureOffset = TextureOffset();
}

void MovingWalk::OnTriggerEnter(engine::Collider& other) {
  if (Visitor* visitor = VisitorOfCollider(other)) visitor->SetMovingWalkBonus(BonusVector());
}

void MovingWalk::OnTriggerExit(engine::Collider& other) {
  if (Visitor* visitor = VisitorOfCollider(other)) visitor->DeactivateMovingWalkBonus();
}

void MovingWalk::Serialize(engine::Archive& ar) {
  ar.Field("bonusSpeed", bonusSpeed);
  ar.Field("meshRenderer", meshRenderer);
  ar.Field("tiling", tiling);
}

}  // namespace dusk
