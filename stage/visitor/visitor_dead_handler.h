#pragma once
// How a visitor dies, read from the attack that killed it: it wears the dead look (or the
// burnt one), its body falls, hangs or is cut in two, and it screams.
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/render/material.h"
#include "stage/monster/attack_types.h"

namespace engine {
class Archive;
}

namespace dusk {

class VisitorBodyController;
class VisitorRenderer;

class VisitorDeadHandler final : public engine::Component {
 public:
  // The push of a deadly Hit: this much along the horizontal line from the attacker, and
  // this much up.
  static constexpr float kHitHorizontalImpulse = 2000.0f;
  static constexpr float kHitUpwardImpulse = 200.0f;

  void HandleDead(const AttackData& attack);

  // The impulse a deadly Hit gives a visitor standing at `visitor`, hit from `attacker`. A
  // blow from straight above or below has no horizontal direction and only lifts.
  static engine::Vec3 HitImpulse(const engine::Vec3& attacker, const engine::Vec3& visitor);

  const engine::render::Material& DeadMaterial() const { return deadMaterial; }
  const engine::render::Material& BurntMaterial() const { return burntMaterial; }

  void Awake() override;
  void Serialize(engine::Archive& ar);

 private:
  void ApplyMaterial(const engine::render::Material& material);

  engine::Handle<VisitorBodyController> bodyController;
  engine::render::Material deadMaterial;
  engine::render::Material burntMaterial;
  std::vector<int> screamSfxIds;
  engine::Handle<VisitorRenderer> _visitorRenderer;
};

}  // namespace dusk
