/*
 * Opens the toolbox at a target's toolbox point and closes it again. Show activates the box,
 * places it within the screen, then grows it from nothing; Hide stops that growth and deactivates
 * the box at once. Without a toolbox both do nothing, and without a main camera Show opens it
 * wherever it last stood.
 */
#include "cards/selection/monster_selection_ui.h"

#include <algorithm>

#include "cards/selection/monster_selection_target.h"
#include "cards/selection/monster_selection_toolbox.h"
#include "engine/core/engine.h"
#include "engine/render/camera.h"
#include "engine/tween/tweens.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "framework/game_events.h"

namespace dusk {

void MonsterSelectionUI::Awake() {
  // Deactivated directly, because Hide would play its sound for a box that starts out active.
  if (MonsterSelectionToolbox* toolbox = _toolbox.Get()) toolbox->gameObject().SetActive(false);
}

bool MonsterSelectionUI::IsShown() const {
  const MonsterSelectionToolbox* toolbox = _toolbox.Get();
  return toolbox && toolbox->gameObject().ActiveSelf();
}

void MonsterSelectionUI::Show(MonsterSelectionTarget& target) {
  MonsterSelectionToolbox* toolbox = _toolbox.Get();
  if (!toolbox) return;
  engine::GameObject& box = toolbox->gameObject();
  box.SetActive(true);
  if (engine::render::Camera* camera = engine::render::Camera::Main(gameObject().GetEngine())) {
    const engine::Vec3 screen =
        engine::ui::WorldToScreenPoint(*camera, target.ToolboxPoint().Position());
    if (auto* rect = box.GetComponent<engine::ui::RectTransform>()) {
      engine::ui::Canvas::ForceUpdateCanvases(gameObject().GetEngine());
      // A monster near the edge of the screen still gets its whole toolbox on screen.
      const engine::Vec2 size = rect->Size() * glm::abs(rect->PixelScale());
      const engine::Vec2 phone = engine::ui::UiSystem::Of(gameObject().GetEngine()).ScreenSize();
      engine::Vec2 at(screen.x, screen.y);
      for (int axis = 0; axis < 2; ++axis) {
        // The pivot's allowed range on this axis. With size 200, pivot 0.5 and a screen of 1080 it
        // runs from 100 to 980, so a point at 30 moves to 100.
        const float low = size[axis] * rect->pivot[axis];
        const float high = phone[axis] - size[axis] * (1 - rect->pivot[axis]);
        // A box larger than the screen gives low above high, for which std::clamp is undefined;
        // the point then stays where it is.
        if (low <= high) at[axis] = std::clamp(at[axis], low, high);
      }
      rect->SetPivotScreenPosition(at);
    }
  }
  _open.Kill();
  box.transform().SetLocalScale(engine::Vec3(0));
  _open = engine::Tweens::Scale(box.transform(), 1.0f, OPEN_DURATION)
              .SetEase(engine::Ease::OutBack)
              .SetLink(box);
  PlaySFX::Play(_openSFXId, box.transform().Position());
}

void MonsterSelectionUI::Hide() {
  MonsterSelectionToolbox* toolbox = _toolbox.Get();
  if (!toolbox) return;
  engine::GameObject& box = toolbox->gameObject();
  // Read before the box is deactivated, after which it would be false every time.
  const bool wasShown = box.ActiveSelf();
  _open.Kill();
  box.transform().SetLocalScale(engine::Vec3(0));
  box.SetActive(false);
  // Unselecting what was never shown (a drag begun with nothing selected) stays silent.
  if (wasShown) PlaySFX::Play(_hideSFXId, box.transform().Position());
}

}  // namespace dusk
