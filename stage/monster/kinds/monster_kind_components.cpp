/*
 * Ties each monster component type to the string it is registered under, with one call per type
 * and no other state. The monster kinds come with the helper components they work with, which are
 * registered as types of their own.
 */
#include "stage/monster/kinds/monster_kind_components.h"

#include "engine/resources/component_registry.h"
#include "stage/monster/kinds/kind_support.h"
#include "stage/monster/kinds/monster_bed.h"
#include "stage/monster/kinds/monster_carpet.h"
#include "stage/monster/kinds/monster_cuckoo_clock.h"
#include "stage/monster/kinds/monster_dracula.h"
#include "stage/monster/kinds/monster_fireplace.h"
#include "stage/monster/kinds/monster_huggy_wuggy.h"
#include "stage/monster/kinds/monster_impostor.h"
#include "stage/monster/kinds/monster_laser.h"
#include "stage/monster/kinds/monster_medieval_armor.h"
#include "stage/monster/kinds/monster_pool.h"
#include "stage/monster/kinds/monster_ring.h"
#include "stage/monster/kinds/monster_siren_head.h"
#include "stage/monster/kinds/monster_slender_man.h"
#include "stage/monster/kinds/monster_valack.h"

namespace dusk {

void RegisterMonsterKindComponents(engine::ComponentRegistry& registry) {
  // Monster_Impostor reaches this component through a serialized handle and does not create it, so
  // it needs its own entry.
  registry.Register<MonsterAnimationCallback>("MonsterAnimationCallback");
  registry.Register<VisibleHalfSpace>("VisibleHalfSpace");
  // The names are plain literals: renaming a class leaves its registered name unchanged until the
  // string is edited too.
  registry.Register<Monster_Bed>("Monster_Bed");
  registry.Register<Monster_Carpet>("Monster_Carpet");
  registry.Register<Monster_Pool>("Monster_Pool");
  registry.Register<Monster_Ring>("Monster_Ring");
  registry.Register<Monster_Dracula>("Monster_Dracula");
  registry.Register<Monster_HuggyWuggy>("Monster_HuggyWuggy");
  registry.Register<Monster_Impostor>("Monster_Impostor");
  registry.Register<Monster_CuckooClock>("Monster_CuckooClock");
  registry.Register<Monster_Valack>("Monster_Valack");
  registry.Register<Monster_Fireplace>("Monster_Fireplace");
  registry.Register<Monster_SirenHead>("Monster_SirenHead");
  registry.Register<Monster_SlenderMan>("Monster_SlenderMan");
  registry.Register<Monster_Laser>("Monster_Laser");
  registry.Register<Monster_MedievalArmor>("Monster_MedievalArmor");
  // The armour only holds handles to its swords and never adds them itself, hence a separate
  // entry.
  registry.Register<MedievalArmorSword>("MedievalArmorSword");
}

}  // namespace dusk
