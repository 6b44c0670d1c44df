#pragma once
// The part of the card collection that the house start needs: each house may bring one new
// monster kind, unlocked the first time the house is reached.

namespace dusk {

class IMonsterUnlocker {
 public:
  virtual ~IMonsterUnlocker() = default;
  // True when a kind was unlocked by reaching `houseId`; `unlockedMonsterId` is then its id,
  // otherwise -1. At most one kind per call.
  virtual bool TryUnlockMonster(int houseId, int& unlockedMonsterId) = 0;
};

}  // namespace dusk
