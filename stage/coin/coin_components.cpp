/*
 * Ties three component types to the strings content knows them by, so changing a string breaks
 * content using it.
 */
#include "stage/coin/coin_components.h"

#include "stage/coin/broken_chest.h"
#include "stage/coin/coin_box_object.h"
#include "stage/coin/coin_drop.h"

namespace dusk {

void RegisterCoinComponents(engine::ComponentRegistry& registry) {
  registry.Register<CoinDrop>("CoinDrop");
  registry.Register<CoinBoxObject>("CoinBoxObject");
  registry.Register<BrokenChest>("BrokenChest");
}

}  // namespace dusk
