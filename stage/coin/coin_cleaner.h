#pragma once
// Removes the coins still lying in the house, so a replayed wave starts from a clean floor.

namespace dusk {

class ICoinCleaner {
 public:
  virtual ~ICoinCleaner() = default;
  virtual void CleanCoins() = 0;
};

}  // namespace dusk
