#pragma once
// While a card is dragged, a pointer over every placed monster the card could merge into:
// each placed monster of the card's kind that has a next merge level. The pointers go when
// the card is placed or the drag is given up.
#include <vector>

#include "cards/drag/placeable_monster.h"
#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/rx/rx.h"

namespace dusk {

class IDeployEffects;

class LevelUpPointerManager {
 public:
  static constexpr int LEVEL_UP_POINTER_FX_ID = 6;

  LevelUpPointerManager(IMonsterPlacement& monsters, IDeployEffects& effects);
  ~LevelUpPointerManager();
  LevelUpPointerManager(const LevelUpPointerManager&) = delete;
  LevelUpPointerManager& operator=(const LevelUpPointerManager&) = delete;

  // The pointers shown now.
  int PointerCount() const;
  const std::vector<engine::Handle<engine::GameObject>>& Pointers() const { return _pointers; }

 private:
  void ShowPointers(int monsterId);
  void StopPointers();

  IMonsterPlacement& _monsters;
  IDeployEffects& _effects;
  std::vector<engine::Handle<engine::GameObject>> _pointers;
  engine::rx::CompositeDisposable _subscriptions;
};

}  // namespace dusk
