#pragma once
// The toolbox over a selected monster: remove it (its cards go back to the deck) or close.
// While it shows, the back key closes it too.
#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/resources/archive.h"
#include "engine/rx/rx.h"
#include "engine/ui/button.h"

namespace engine::ui {
class RectTransform;
}  // namespace engine::ui

namespace dusk {

class MonsterSelection;

class MonsterSelectionToolbox final : public engine::Component {
 public:
  // The house's selection; without a call the scene's deployment context gives it.
  void Bind(MonsterSelection& selection) { _bound = &selection; }

  // The remove button's rectangle, for the tutorial that teaches removal.
  engine::ui::RectTransform* RemoveButtonTransform() const;
  engine::ui::Button* RemoveButton() const { return _removeButton.Get(); }
  engine::ui::Button* CloseButton() const { return _closeButton.Get(); }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Serialize(engine::Archive& ar) {
    ar.Field("removeButton", _removeButton);
    ar.Field("closeButton", _closeButton);
    ar.Field("removeSFXId", _removeSFXId);
  }

 private:
  MonsterSelection* Selection() const;
  void Remove();
  void Close();

  engine::Handle<engine::ui::Button> _removeButton;
  engine::Handle<engine::ui::Button> _closeButton;
  int _removeSFXId = 0;
  MonsterSelection* _bound = nullptr;
  engine::rx::CompositeDisposable _whileShown;
};

}  // namespace dusk
