#pragma once
// Every interface component type, under its own name ("Canvas", "RectTransform", "Image",
// "Text", "Button", "CanvasGroup", "HorizontalLayoutGroup", "SnapScroller"...), so screens
// can be authored as content.
namespace engine {
class ComponentRegistry;
}

namespace engine::ui {

void RegisterUiComponents(ComponentRegistry& registry);

}  // namespace engine::ui
