/*
 * Answers level queries straight from the card collection, keeping no copy here.
 */
#include "stage/monster/monster_level_provider.h"

#include "cards/collection/monster_card_system.h"

namespace dusk {

int CardSystemLevels::GetLevel(int monsterId) const { return _cards.GetLevel(monsterId); }

}  // namespace dusk
