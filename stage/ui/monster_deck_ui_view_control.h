#pragma once
// The card hand's panel as it slides: in from below when deploying starts, out when it ends,
// and down out of the way while the player holds a card.
#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/resources/archive.h"
#include "engine/routine/routine_runner.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas.h"
#include "engine/ui/snap_scroller.h"
#include "stage/ui/deck_ui_view_control.h"

namespace dusk {

class MonsterDeckUIViewControl final : public engine::Component, public IDeckUIViewControl {
 public:
  static constexpr float MOVE_DURATION = 0.35f;
  static constexpr float HIDDEN_HEIGHT = -100;
  static constexpr float MOVED_DOWN_HEIGHT = 100;
  static constexpr int SCROLLER_SETTLE_FRAMES = 3;

  // IDeckUIViewControl
  void Show() override;
  void Hide() override;
  void Deactivate() override;

  // While a card is held, and after.
  void MoveDown();
  void RestorePosition();

  // The paged hand scrolls into view as the panel shows; the game's hand has no scroller.
  void SetSnapScroller(engine::ui::SnapScroller* scroller) {
    _snapScroller = scroller ? scroller->HandleAs<engine::ui::SnapScroller>()
                             : engine::Handle<engine::ui::SnapScroller>();
  }

  bool IsShowing() const { return _isShowing; }
  float RestHeight() const { return _restHeight; }
  float Height() const;
  float Alpha() const;

  void Serialize(engine::Archive& ar) {
    ar.Field("canvasGroup", _canvasGroup);
    ar.Field("snapScroller", _snapScroller);
    ar.Field("showSfxId", _showSfxId);
  }

 private:
  void TakeRestHeight();
  void MoveTo(float height, float alpha, bool fade, bool deactivateAfter);
  engine::Routine SettleScroller();

  engine::Handle<engine::ui::CanvasGroup> _canvasGroup;
  engine::Handle<engine::ui::SnapScroller> _snapScroller;
  int _showSfxId = 0;

  bool _isShowing = false;
  bool _restHeightTaken = false;
  float _restHeight = 0;
  engine::Tween _move;
  engine::Tween _fade;
  engine::RoutineHandle _settle;
};

}  // namespace dusk
