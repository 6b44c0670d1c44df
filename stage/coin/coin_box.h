#pragma once
// The coins this house has collected so far. The box is only a counter: the value of a wave
// comes from the wave manager, and the box is paid into the balance when the house is cleared.
#include "stage/coin/coin_interfaces.h"

namespace dusk {

class CoinBox final : public ICoinBox {
 public:
  int GetBalance() const override { return _balance; }
  // A negative amount would take coins out of a box that only ever fills, so it is refused;
  // the total stops at the largest int rather than wrapping round to a debt.
  void Save(int coinAmount) override;
  void Reset() { _balance = 0; }

 private:
  int _balance = 0;
};

}  // namespace dusk
