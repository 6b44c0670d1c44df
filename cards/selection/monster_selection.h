#pragma once
// Which placed monster the player has picked, and its removal. Offered during the deployment
// of houses above 4 only: outside it, picking does nothing. Picking up a card drops the
// selection, since the toolbox would stand over the house the card is dragged across.
#include "cards/selection/monster_selection_interface.h"
#include "engine/core/handle.h"
#include "engine/rx/rx.h"

namespace dusk {

class IMonsterSelectionPresenter;
class MonsterSelectionTarget;
class RemoveMonsterController;

class MonsterSelection final : public IMonsterSelection {
 public:
  MonsterSelection(IMonsterSelectionPresenter& presenter, RemoveMonsterController& remover);
  ~MonsterSelection() override;
  MonsterSelection(const MonsterSelection&) = delete;
  MonsterSelection& operator=(const MonsterSelection&) = delete;

  // IMonsterSelection
  void Activate() override { _active = true; }
  void Deactivate() override;

  void Select(MonsterSelectionTarget& target);
  void Unselect();
  void RemoveSelectedMonster();

  bool IsActive() const { return _active; }
  // Null when nothing is selected or the selected monster has gone.
  MonsterSelectionTarget* Selected() const { return _selected.Get(); }

 private:
  IMonsterSelectionPresenter& _presenter;
  RemoveMonsterController& _remover;
  engine::Handle<MonsterSelectionTarget> _selected;
  bool _active = false;
  engine::rx::CompositeDisposable _subscriptions;
};

}  // namespace dusk
