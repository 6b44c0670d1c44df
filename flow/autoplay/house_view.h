#pragma once
// What the built-in player sees of a house while it deploys: whether the house is in its
// deployment phase, the cards of the hand where they show, the open slots, and where a
// world point shows through the house's main camera. Everything is looked up by handle on
// each call, so a view outlives its house harmlessly (it then sees nothing).
#include "flow/autoplay/built_in_player.h"

namespace engine {
class Scene;
}

namespace dusk {

class MonsterInfoProvider;

// `info` (the monster records, for the cards' place types) must outlive the view.
BuiltInPlayer::DeploymentView SeeHouse(engine::Scene& house, const MonsterInfoProvider& info);

}  // namespace dusk
