/*
 * Turns the remove button, the close button and the back key into calls on the house's
 * MonsterSelection. Button clicks are subscribed once in Awake, the back key from OnEnable to
 * OnDisable. The toolbox does not hide itself: both calls end in Unselect, whose presenter does
 * that.
 */
#include "cards/selection/monster_selection_toolbox.h"

#include "cards/drag/deployment_context.h"
#include "cards/selection/monster_selection.h"
#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"
#include "framework/game_events.h"

namespace dusk {

engine::ui::RectTransform* MonsterSelectionToolbox::RemoveButtonTransform() const {
  engine::ui::Button* button = _removeButton.Get();
  return button ? button->gameObject().GetComponent<engine::ui::RectTransform>() : nullptr;
}

// A bound selection wins over the deployment context, which is looked up at each call and not
// cached. With neither, the result is null and callers skip the action.
MonsterSelection* MonsterSelectionToolbox::Selection() const {
  if (_bound) return _bound;
  DeploymentContext* context = DeploymentContext::Find(gameObject());
  return context ? context->Services().selection : nullptr;
}

void MonsterSelectionToolbox::Awake() {
  // Its size is the showing's business: it opens from nothing to full size each time.
  if (engine::ui::Button* remove = _removeButton.Get())
    engine::rx::AddTo(remove->OnClick().Subscribe([this](engine::rx::Unit) { Remove(); }), *this);
  if (engine::ui::Button* close = _closeButton.Get())
    engine::rx::AddTo(close->OnClick().Subscribe([this](engine::rx::Unit) { Close(); }), *this);
}

void MonsterSelectionToolbox::OnEnable() {
  _whileShown.Add(gameObject().GetEngine().Service<engine::input::Input>().BackKeyPressed().Subscribe(
      [this](engine::rx::Unit) { Close(); }));
}

void MonsterSelectionToolbox::OnDisable() { _whileShown.Clear(); }

void MonsterSelectionToolbox::Remove() {
  // Sounds before the removal, and even when the monster has already gone.
  PlaySFX::Play(_removeSFXId, transform().Position());
  if (MonsterSelection* selection = Selection()) selection->RemoveSelectedMonster();
}

void MonsterSelectionToolbox::Close() {
  if (MonsterSelection* selection = Selection()) selection->Unselect();
}

}  // namespace dusk
