#pragma once
// The toolbox over the selected monster: it pops open at the monster's toolbox point, as the
// main camera shows that point on screen, and snaps shut.
#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/resources/archive.h"
#include "engine/tween/tween.h"
#include "cards/selection/monster_selection_toolbox.h"

namespace dusk {

class MonsterSelectionTarget;

class MonsterSelectionUI final : public engine::Component {
 public:
  static constexpr float OPEN_DURATION = 0.25f;

  void Show(MonsterSelectionTarget& target);
  void Hide();

  MonsterSelectionToolbox* Toolbox() const { return _toolbox.Get(); }
  bool IsShown() const;

  void Awake() override;
  void Serialize(engine::Archive& ar) {
    ar.Field("toolbox", _toolbox);
    ar.Field("openSFXId", _openSFXId);
    ar.Field("hideSFXId", _hideSFXId);
  }

 private:
  engine::Handle<MonsterSelectionToolbox> _toolbox;
  int _openSFXId = 0;
  int _hideSFXId = 0;
  engine::Tween _open;
};

}  // namespace dusk
