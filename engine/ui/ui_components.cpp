/*
 * Ties each interface component type to the name content uses for it, in one call on the given
 * registry.
 */
#include "engine/ui/ui_components.h"

#include "engine/resources/component_registry.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/snap_scroller.h"
#include "engine/ui/text.h"

namespace engine::ui {

void RegisterUiComponents(ComponentRegistry& registry) {
  // The name is a separate string, not derived from the type: renaming a class leaves authored
  // content as it is, while changing a string here breaks the match with content that uses the old
  // one.
  registry.Register<RectTransform>("RectTransform");
  registry.Register<Canvas>("Canvas");
  registry.Register<GraphicRaycaster>("GraphicRaycaster");
  registry.Register<CanvasGroup>("CanvasGroup");
  registry.Register<RectMask>("RectMask");
  registry.Register<Image>("Image");
  registry.Register<Text>("Text");
  registry.Register<Button>("Button");
  registry.Register<HorizontalLayoutGroup>("HorizontalLayoutGroup");
  registry.Register<VerticalLayoutGroup>("VerticalLayoutGroup");
  registry.Register<LayoutElement>("LayoutElement");
  registry.Register<ContentSizeFitter>("ContentSizeFitter");
  registry.Register<SnapScroller>("SnapScroller");
}

}  // namespace engine::ui
