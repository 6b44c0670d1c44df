#pragma once
// Shows which placed monster is selected: its outline and the toolbox over it.
#include "engine/core/handle.h"

namespace engine {
class Scene;
}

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
  // its outline. With `screenScene`, a toolbox made after the presenter (a house screen
  // built later than the house's services) is found there when a monster is first picked.
  explicit MonsterSelectionPresenter(MonsterSelectionUI* ui, engine::Scene* screenScene = nullptr);
  void SetSelectedMonsterTarget(MonsterSelectionTarget* target) override;

 private:
  MonsterSelectionUI* UI();

  engine::Handle<MonsterSelectionUI> _ui;
  engine::Scene* _screenScene = nullptr;
  engine::Handle<MonsterSelectionTarget> _selected;
};

}  // namespace dusk
