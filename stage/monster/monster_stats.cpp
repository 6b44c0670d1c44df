/*
 * Hands the four attack numbers to the archive, each under its member's own name.
 */
#include "stage/monster/monster_stats.h"

#include "engine/resources/archive.h"

namespace dusk {

void MonsterStats::Serialize(engine::Archive& ar) {
  ar.Field("damage", damage);
  ar.Field("previousDelay", previousDelay);
  ar.Field("cooltime", cooltime);
  ar.Field("speedMultiplier", speedMultiplier);
}

}  // namespace dusk
