#pragma once
// Shows which placed monster is selected: its outline and the toolbox over it.
#include "engine/core/handle.h"

namespace dusk {

class MonsterSelectionTarget;
class MonsterSelectionUI;

class IMonsterSelectionPresenter {
 public:
  virtual ~IMonsterSelectionPresenter() = default;
  // Null: nothing is selected.
  virtual void SetSelectedMonsterTarget(MonsterSelectionTarget* target) = 0;
};

class MonsterSelectionPresenter final : public IMonsterSelectionPresenter {
 public:
  // `ui` may be null (a house screen without a toolbox): the selected monster still shows
  // its outline.
  explicit MonsterSelectionPresenter(MonsterSelectionUI* ui);
  void SetSelectedMonsterTarget(MonsterSelectionTarget* target) override;

 private:
  engine::Handle<MonsterSelectionUI> _ui;
  engine::Handle<MonsterSelectionTarget> _selected;
};

}  // namespace dusk
