#include "cards/selection/monster_selection.h"

#include "cards/drag/remove_monster_controller.h"
#include "cards/selection/monster_selection_presenter.h"
#include "cards/selection/monster_selection_target.h"
#include "framework/game_events.h"

namespace dusk {

MonsterSelection::MonsterSelection(IMonsterSelectionPresenter& presenter,
                                   RemoveMonsterController& remover)
    : _presenter(presenter), _remover(remover) {
  _subscriptions.Add(EventBus::GetSubject<BeginDragMonsterCard>().Subscribe(
      [this](const BeginDragMonsterCard&) { Unselect(); }));
}

MonsterSelection::~MonsterSelection() { _subscriptions.Clear(); }

void MonsterSelection::Deactivate() {
  Unselect();
  _active = false;
}

void MonsterSelection::Select(MonsterSelectionTarget& target) {
  if (!_active) return;
  IPlaceableMonster* monster = target.Monster();
  if (!monster) return;  // a target outside any monster has nothing to offer
  _selected = target.HandleAs<MonsterSelectionTarget>();
  _presenter.SetSelectedMonsterTarget(&target);
  EventBus::Broadcast(MonsterSelected{.selectedMonsterId = monster->Id()});
}

void MonsterSelection::Unselect() {
  _selected.Reset();
  _presenter.SetSelectedMonsterTarget(nullptr);
}

void MonsterSelection::RemoveSelectedMonster() {
  if (!_active) return;
  MonsterSelectionTarget* target = _selected.Get();
  IPlaceableMonster* monster = target ? target->Monster() : nullptr;
  // The toolbox stays on the monster it opened for; with that monster gone there is nothing
  // to remove and the toolbox just closes.
  if (monster) _remover.RemoveMonster(*monster);
  Unselect();
}

}  // namespace dusk
