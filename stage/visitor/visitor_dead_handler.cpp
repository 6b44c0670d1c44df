#include "stage/visitor/visitor_dead_handler.h"

#include <cmath>

#include "engine/render/components.h"
#include "engine/resources/archive.h"
#include "framework/game_events.h"
#include "stage/visitor/visitor_body_controller.h"
#include "stage/visitor/visitor_renderer.h"

namespace dusk {

void VisitorDeadHandler::Serialize(engine::Archive& ar) {
  ar.Field("bodyController", bodyController);
  ar.Field("deadMaterial", deadMaterial);
  ar.Field("burntMaterial", burntMaterial);
  ar.Field("screamSfxIds", screamSfxIds);
}

void VisitorDeadHandler::Awake() {
  if (VisitorRenderer* r = gameObject().GetComponentInChildren<VisitorRenderer>(true))
    _visitorRenderer = r->HandleAs<VisitorRenderer>();
  if (!bodyController)
    if (auto* body = gameObject().GetComponent<VisitorBodyController>())
      bodyController = body->HandleAs<VisitorBodyController>();
}

engine::Vec3 VisitorDeadHandler::HitImpulse(const engine::Vec3& attacker,
                                            const engine::Vec3& visitor) {
  engine::Vec3 d = visitor - attacker;
  d.y = 0;
  const float length = glm::length(d);
  // Normalising a zero vector would fill the body's velocity with NaN and lose it for good.
  d = length > 1e-6f ? d / length : engine::Vec3(0, 0, 0);
  return {d.x * kHitHorizontalImpulse, kHitUpwardImpulse, d.z * kHitHorizontalImpulse};
}

void VisitorDeadHandler::ApplyMaterial(const engine::render::Material& material) {
  VisitorRenderer* visual = _visitorRenderer.Get();
  if (!visual) return;
  // Active parts only: a part switched off on purpose (a prop, a hidden variant) keeps its
  // look for when it is shown.
  for (engine::render::MeshRenderer* r :
       visual->gameObject().GetComponentsInChildren<engine::render::MeshRenderer>(false)) {
    r->material = material;
    for (engine::render::Material& m : r->extraMaterials) m = material;
  }
}

void VisitorDeadHandler::HandleDead(const AttackData& attack) {
  ApplyMaterial(attack.attackType == MonsterAttackType::Burn ? burntMaterial : deadMaterial);

  VisitorBodyController* body = bodyController.Get();
  const engine::Vec3 position = transform().Position();
  if (body) {
    switch (attack.attackType) {
      case MonsterAttackType::Hit: {
        body->SetBodyState(BodyStateType::Ragdoll);
        // Without an attacker there is no direction to be thrown in: the body only lifts.
        const engine::GameObject* attacker = attack.attacker.Get();
        body->AddForce(
            HitImpulse(attacker ? attacker->transform().Position() : position, position));
        break;
      }
      case MonsterAttackType::Burn:
        body->SetBodyState(BodyStateType::Ragdoll);
        break;
      case MonsterAttackType::Abduct:
      case MonsterAttackType::Stab:
        body->SetBodyState(BodyStateType::Passive);
        break;
      case MonsterAttackType::Cut:
        if (engine::GameObject* cutter = attack.attacker.Get()) {
          body->Cut(*cutter);
        } else {
          // A cut with nothing to cut along: the body still falls rather than standing dead.
          body->SetBodyState(BodyStateType::Ragdoll);
        }
        break;
    }
  }

  PlaySFX::Play(std::span<const int>(screamSfxIds), position);
}

}  // namespace dusk
