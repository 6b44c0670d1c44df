#pragma once
// Registers the coin area's components under the names content uses: "CoinDrop",
// "CoinBoxObject" and "BrokenChest".
#include "engine/resources/component_registry.h"

namespace dusk {

void RegisterCoinComponents(engine::ComponentRegistry& registry);

}  // namespace dusk
