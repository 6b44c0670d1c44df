/*
 * Keeps the outline and the toolbox in step with the selected target: the previous target is
 * deselected before the new one is selected and the toolbox shown over it. Target and toolbox UI
 * are held by handle and looked up at each use, since either may be gone by then.
 */
#include "cards/selection/monster_selection_presenter.h"

#include "cards/selection/monster_selection_target.h"
#include "cards/selection/monster_selection_ui.h"
#include "engine/core/scene.h"

namespace dusk {

MonsterSelectionPresenter::MonsterSelectionPresenter(MonsterSelectionUI* ui,
                                                     engine::Scene* screenScene)
    : _screenScene(screenScene) {
  if (ui) _ui = ui->HandleAs<MonsterSelectionUI>();
}

MonsterSelectionUI* MonsterSelectionPresenter::UI() {
  // Searches only while the handle is dead, so a live UI costs no scene search.
  if (!_ui.IsAlive() && _screenScene)
    if (MonsterSelectionUI* found = _screenScene->FindObjectOfType<MonsterSelectionUI>(true))
      _ui = found->HandleAs<MonsterSelectionUI>();
  return _ui.Get();
}

void MonsterSelectionPresenter::SetSelectedMonsterTarget(MonsterSelectionTarget* target) {
  if (MonsterSelectionTarget* previous = _selected.Get()) previous->Deselect();
  _selected.Reset();
  if (!target) {
    if (MonsterSelectionUI* ui = UI()) ui->Hide();
    return;
  }
  _selected = target->HandleAs<MonsterSelectionTarget>();
  target->Select();
  if (MonsterSelectionUI* ui = UI()) ui->Show(*target);
}

}  // namespace dusk
