#pragma once
// Automatic layout. A layout group places its active children (those without a
// LayoutElement that ignores layout) in a row or a column, every resolve, before they are
// placed themselves: it anchors each child to its own upper left corner and sets the child's
// anchored position and sizeDelta, so hiding a child closes the gap at once.
//
// Sizes along the row: a child whose size the group controls gets its preferred size (its
// LayoutElement's, else its text's, else that of its own layout group, else 0), shrunk
// towards its minimum when the row is too short, and a share of the room left over by its
// flexible weight. A child whose size the group does not control keeps its size. With
// childForceExpand every child has a flexible weight of at least 1: the row fills the group.
// Across the row: a controlled child is the group's inner height (its preferred height
// without expansion), and every child is placed by childAlignment.
//
// A ContentSizeFitter sizes its own rectangle to what its layout group or text would like,
// as a label that grows with its text.
#include <vector>

#include "engine/resources/archive.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_rect.h"

namespace engine::ui {

struct Padding {
  float left = 0;
  float right = 0;
  float top = 0;
  float bottom = 0;
  void Serialize(Archive& ar) {
    ar.Field("left", left);
    ar.Field("right", right);
    ar.Field("top", top);
    ar.Field("bottom", bottom);
  }
};

// What an element would like to be along one axis.
struct LayoutSizes {
  float min = 0;
  float preferred = 0;
  float flexible = 0;
};

class LayoutGroup : public UiComponent {
 public:
  Padding padding;
  float spacing = 0;
  Alignment childAlignment = Alignment::UpperLeft;
  bool childControlWidth = false;
  bool childControlHeight = false;
  bool childForceExpandWidth = false;
  bool childForceExpandHeight = false;
  bool reverseArrangement = false;

  bool IsVertical() const { return _vertical; }
  // Places the children in `self` (the group's own rectangle, as resolved this pass).
  void Arrange(RectTransform& self);
  // Padding plus the children along `axis` (0 width, 1 height).
  LayoutSizes SizesAlong(int axis);
  // Lays out every canvas of the engine now (as the next resolve would).
  void ForceRebuild();

  void Serialize(Archive& ar);

 protected:
  explicit LayoutGroup(bool vertical) : _vertical(vertical) {}

 private:
  struct ChildSizes {
    RectTransform* rect;
    LayoutSizes main;
    LayoutSizes cross;
  };

  bool _vertical;
  // Kept between passes: a layout runs every frame and need not allocate each time.
  std::vector<RectTransform*> _children;
  std::vector<ChildSizes> _sizes;
  std::vector<float> _slots;
};

class HorizontalLayoutGroup final : public LayoutGroup {
 public:
  HorizontalLayoutGroup() : LayoutGroup(false) {}
};

class VerticalLayoutGroup final : public LayoutGroup {
 public:
  VerticalLayoutGroup() : LayoutGroup(true) {}
};

// Overrides what a layout group reads from an element; a negative value leaves it alone.
class LayoutElement final : public UiComponent {
 public:
  bool ignoreLayout = false;
  float minWidth = -1;
  float minHeight = -1;
  float preferredWidth = -1;
  float preferredHeight = -1;
  float flexibleWidth = -1;
  float flexibleHeight = -1;

  void Serialize(Archive& ar);
};

enum class FitMode { Unconstrained, MinSize, PreferredSize };

class ContentSizeFitter final : public UiComponent {
 public:
  FitMode horizontalFit = FitMode::Unconstrained;
  FitMode verticalFit = FitMode::Unconstrained;

  // Sets `self`'s sizeDelta on the fitted axes (before it is placed this pass).
  void Fit(RectTransform& self);
  void Serialize(Archive& ar);
};

// What a layout group reads from one child along `axis`, as the group controls its size or
// not.
LayoutSizes LayoutSizesOf(RectTransform& element, int axis, bool controlled);

}  // namespace engine::ui
