#include "stage/monster/monster_components.h"

#include "cards/card_components.h"
#include "engine/anim/anim_components.h"
#include "engine/physics/physics.h"
#include "engine/render/components.h"
#include "engine/render/particles.h"
#include "engine/resources/component_registry.h"
#include "stage/monster/abduct_attacker.h"
#include "stage/monster/bullets.h"
#include "stage/monster/kinds/monster_kind_components.h"
#include "stage/monster/monster.h"
#include "stage/monster/monster_helpers.h"
#include "stage/monster/monster_weapon.h"
#include "stage/monster/sample_abductor.h"
#include "stage/monster/slow_aura.h"
#include "stage/monster/victim_scanner.h"

namespace dusk {

void RegisterMonsterComponents(engine::ComponentRegistry& registry) {
  // Monster templates are made of the engine's colliders, animators and meshes as well.
  engine::RegisterPhysicsComponents(registry);
  engine::RegisterAnimComponents(registry);
  engine::render::RegisterRenderComponents(registry);
  registry.Register<Monster>("Monster");
  registry.Register<TriggerVictimScanner>("TriggerVictimScanner");
  registry.Register<MonsterWeapon>("MonsterWeapon");
  registry.Register<AbductAttacker>("AbductAttacker");
  registry.Register<AbductAttackerAnimationCallback>("AbductAttackerAnimationCallback");
  registry.Register<SlowAura>("SlowAura");
  registry.Register<CuckooBullet>("CuckooBullet");
  registry.Register<SirenBullet>("SirenBullet");
  registry.Register<DeactivateOnMonsterPlaced>("DeactivateOnMonsterPlaced");
  registry.Register<ImpulseOnMonsterPlaced>("ImpulseOnMonsterPlaced");
  registry.Register<MonsterCollider>("MonsterCollider");
  registry.Register<SampleAbductor>("SampleAbductor");
  // The kinds: every template in the game's monster folder names one of them.
  RegisterMonsterKindComponents(registry);
  // A placed monster can be picked.
  RegisterDeploymentComponents(registry);
}

}  // namespace dusk
