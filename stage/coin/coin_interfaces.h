#pragma once
// The house's coins as the result rules and the coin display see them.
#include "engine/core/object.h"
#include "engine/rx/rx.h"
#include "stage/coin/coin_cleaner.h"

namespace dusk {

// The plain counter of the coins collected in this house; paid out when the house is cleared.
class ICoinBox {
 public:
  virtual ~ICoinBox() = default;
  virtual int GetBalance() const = 0;
  // Adds `coinAmount` to the box.
  virtual void Save(int coinAmount) = 0;
};

// Flies the coins lying in the house into the chest.
class ICoinCollector {
 public:
  virtual ~ICoinCollector() = default;
  // The coin box before and after the wave; the flight itself does not use them.
  virtual void CollectEveryCoin(int coinFrom, int coinTo) = 0;
  virtual engine::rx::Observable<engine::rx::Unit> OnEveryCoinCollected() const = 0;
};

// The coin balance shown on the interface.
class ICoinUI {
 public:
  virtual ~ICoinUI() = default;
  virtual void UpdateCoinText(int coins) = 0;
  // Shows the current balance.
  virtual void Refresh() = 0;
  // Where flying coins land.
  virtual engine::Transform& CoinTransform() = 0;
};

}  // namespace dusk
