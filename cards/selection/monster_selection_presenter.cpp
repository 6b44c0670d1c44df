#include "cards/selection/monster_selection_presenter.h"

#include "cards/selection/monster_selection_target.h"
#include "cards/selection/monster_selection_ui.h"

namespace dusk {

MonsterSelectionPresenter::MonsterSelectionPresenter(MonsterSelectionUI* ui) {
  if (ui) _ui = ui->HandleAs<MonsterSelectionUI>();
}

void MonsterSelectionPresenter::SetSelectedMonsterTarget(MonsterSelectionTarget* target) {
  if (MonsterSelectionTarget* previous = _selected.Get()) previous->Deselect();
  _selected.Reset();
  if (!target) {
    if (MonsterSelectionUI* ui = _ui.Get()) ui->Hide();
    return;
  }
  _selected = target->HandleAs<MonsterSelectionTarget>();
  target->Select();
  if (MonsterSelectionUI* ui = _ui.Get()) ui->Show(*target);
}

}  // namespace dusk
