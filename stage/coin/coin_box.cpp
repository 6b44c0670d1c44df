/*
 * Adds coins to a running total, holding it at the largest int.
 */
#include "stage/coin/coin_box.h"

#include <limits>

#include "engine/core/format.h"
#include "engine/core/log.h"

namespace dusk {

void CoinBox::Save(int coinAmount) {
  if (coinAmount < 0) {
    engine::Log::Error(
        engine::Format("[CoinBox] Refused to save {0} coins: the box only fills.", coinAmount));
    return;
  }
  constexpr int kMax = std::numeric_limits<int>::max();
  // Compares with the room left, because adding first could overflow: 5 below kMax, saving 10
  // gives kMax.
  _balance = coinAmount > kMax - _balance ? kMax : _balance + coinAmount;
}

}  // namespace dusk
