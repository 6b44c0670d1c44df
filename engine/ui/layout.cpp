/*
 * Measures what interface elements want to be along an axis, places the children of a row or
 * column, and fits an element to its own content. Measuring runs up the tree: LayoutSizesOf reads
 * one element and, if that is an enabled group, calls SizesAlong, which calls LayoutSizesOf for
 * its own children. Arrange runs the other way: it needs the group's size resolved first, then
 * writes the anchors, size and position of its children, which they need before they are placed
 * themselves. Fit writes only the element's own sizeDelta.
 */
#include "engine/ui/layout.h"

#include <algorithm>
#include <vector>

#include "engine/core/engine.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"

namespace engine::ui {

namespace {

constexpr EnumName<FitMode> kFitModes[] = {
    {"Unconstrained", FitMode::Unconstrained},
    {"MinSize", FitMode::MinSize},
    {"PreferredSize", FitMode::PreferredSize},
};

// The children a group lays out, in sibling order.
void LaidOutChildren(const RectTransform& self, std::vector<RectTransform*>& out) {
  // Callers may pass a buffer kept from an earlier pass, so old entries have to go first.
  out.clear();
  for (Transform* child : self.transform().Children()) {
    GameObject& obj = child->gameObject();
    if (!obj.ActiveSelf() || obj.IsDestroying()) continue;
    RectTransform* rt = FindRectTransform(obj);
    if (!rt) continue;
    const LayoutElement* le = rt->UiSiblings().layoutElement;
    if (le && le->Enabled() && le->ignoreLayout) continue;
    out.push_back(rt);
  }
}

}  // namespace

LayoutSizes LayoutSizesOf(RectTransform& element, int axis, bool controlled) {
  LayoutSizes s;
  // Equal minimum and preferred sizes keep the row from shrinking the child, and its LayoutElement
  // is not read at all. A sizeDelta of 80 gives 80, 80 and no flexible weight.
  if (!controlled) {
    // A child the group does not size keeps its own size.
    s.min = s.preferred = element.sizeDelta[axis];
    return s;
  }
  const RectTransform::Siblings& sib = element.UiSiblings();
  if (sib.layout && sib.layout->Enabled()) {
    s = sib.layout->SizesAlong(axis);
  } else if (sib.graphic && sib.graphic->Enabled()) {
    // A negative answer leaves the preferred size at 0.
    const float preferred = sib.graphic->PreferredSize()[axis];
    if (preferred >= 0) s.preferred = preferred;
  }
  // Read last, so each value that is not negative replaces what the group or graphic asked for.
  if (const LayoutElement* le = sib.layoutElement; le && le->Enabled()) {
    const float min = axis == 0 ? le->minWidth : le->minHeight;
    const float preferred = axis == 0 ? le->preferredWidth : le->preferredHeight;
    const float flexible = axis == 0 ? le->flexibleWidth : le->flexibleHeight;
    if (min >= 0) s.min = min;
    if (preferred >= 0) s.preferred = preferred;
    if (flexible >= 0) s.flexible = flexible;
  }
  // Arrange interpolates from minimum to preferred and relies on this order: a minimum of 50 with
  // a preferred size of 20 becomes 50 and 50.
  s.preferred = std::max(s.preferred, s.min);
  return s;
}

// Collects into a local list, so measuring leaves the _children buffer of Arrange alone. A group
// without children still asks for its padding.
LayoutSizes LayoutGroup::SizesAlong(int axis) {
  std::vector<RectTransform*> children;
  LaidOutChildren(rectTransform(), children);
  const bool along = (axis == 1) == _vertical;
  const bool controlled = axis == 0 ? childControlWidth : childControlHeight;
  const bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
  LayoutSizes total;
  for (RectTransform* child : children) {
    LayoutSizes s = LayoutSizesOf(*child, axis, controlled);
    if (expand) s.flexible = std::max(s.flexible, 1.0f);
    // Along the row the children stand one after another, so their sizes add up; across it they
    // overlap, so the largest decides. Widths of 30 and 50 make 80 in a row but 50 in a column.
    if (along) {
      total.min += s.min;
      total.preferred += s.preferred;
      total.flexible += s.flexible;
    } else {
      total.min = std::max(total.min, s.min);
      total.preferred = std::max(total.preferred, s.preferred);
      total.flexible = std::max(total.flexible, s.flexible);
    }
  }
  // Gaps lie only between children: three with a spacing of 10 add 20. The size check also keeps
  // the unsigned subtraction from wrapping when there are none.
  if (along && children.size() > 1) {
    const float gaps = spacing * static_cast<float>(children.size() - 1);
    total.min += gaps;
    total.preferred += gaps;
  }
  const float pad = axis == 0 ? padding.left + padding.right : padding.top + padding.bottom;
  total.min += pad;
  total.preferred += pad;
  return total;
}

// Measures all children first, since each slot depends on the totals, then turns the slots into
// positions in a second walk. Both walks share the order of _children, so reversing that list
// reverses the row.
void LayoutGroup::Arrange(RectTransform& self) {
  std::vector<RectTransform*>& children = _children;
  LaidOutChildren(self, children);
  if (children.empty()) return;
  if (reverseArrangement) std::reverse(children.begin(), children.end());

  const int m = _vertical ? 1 : 0;  // along the row
  const int c = 1 - m;              // across it
  const bool controlMain = m == 0 ? childControlWidth : childControlHeight;
  const bool controlCross = c == 0 ? childControlWidth : childControlHeight;
  const bool expandMain = m == 0 ? childForceExpandWidth : childForceExpandHeight;
  const bool expandCross = c == 0 ? childForceExpandWidth : childForceExpandHeight;
  const Vec2 align = AlignmentFraction(childAlignment);
  // Positions are measured from the upper left corner, x right and y down.
  const float padStart[2] = {padding.left, padding.top};
  const float padTotal[2] = {padding.left + padding.right, padding.top + padding.bottom};
  const Vec2 size = self.Size();

  std::vector<ChildSizes>& sizes = _sizes;
  sizes.clear();
  float totalMin = 0, totalPreferred = 0, totalFlexible = 0;
  for (RectTransform* child : children) {
    ChildSizes s{child, LayoutSizesOf(*child, m, controlMain),
                 LayoutSizesOf(*child, c, controlCross)};
    if (expandMain) s.main.flexible = std::max(s.main.flexible, 1.0f);
    if (expandCross) s.cross.flexible = std::max(s.cross.flexible, 1.0f);
    totalMin += s.main.min;
    totalPreferred += s.main.preferred;
    totalFlexible += s.main.flexible;
    sizes.push_back(s);
  }
  // The early return on an empty list keeps this subtraction from wrapping.
  const float gaps = spacing * static_cast<float>(children.size() - 1);
  totalMin += gaps;
  totalPreferred += gaps;

  const float inner = size[m] - padTotal[m];
  float between = 1;  // from minimum (0) to preferred (1) sizes
  float extra = 0;    // room past the preferred sizes, shared by flexible weight
  if (inner < totalPreferred) {
    // With minimums totalling 100, preferred sizes totalling 200 and 150 of room, this gives 0.5,
    // so every child sits halfway between its two sizes. The clamp stops shrinking at the
    // minimums, after which the row overflows. Equal totals would divide by zero, hence the
    // separate case.
    between = totalPreferred > totalMin
                  ? std::clamp((inner - totalMin) / (totalPreferred - totalMin), 0.0f, 1.0f)
                  : 0.0f;
  } else {
    extra = inner - totalPreferred;
  }
  std::vector<float>& slots = _slots;
  slots.assign(sizes.size(), 0.0f);
  float used = gaps;
  for (size_t i = 0; i < sizes.size(); ++i) {
    const LayoutSizes& s = sizes[i].main;
    // Room left over is split by weight: 60 extra with weights 1 and 2 adds 20 and 40. Without any
    // weight the slots keep their sizes and the room stays unused.
    slots[i] = LerpUnclamped(s.min, s.preferred, between) +
               (totalFlexible > 0 ? extra * s.flexible / totalFlexible : 0.0f);
    used += slots[i];
  }
  // Whatever the slots leave unused shifts the whole row by the alignment: padding 10, 300 inside,
  // 200 used and a fraction of 0.5 start it at 60. When the row overflows the difference is
  // negative, and a centred row sticks out equally at both ends.
  float pos = padStart[m] + (inner - used) * align[m];

  const float innerCross = size[c] - padTotal[c];
  for (size_t i = 0; i < sizes.size(); ++i) {
    RectTransform& child = *sizes[i].rect;
    Vec2 childSize = child.sizeDelta;
    Vec2 offset;
    // Along: a controlled child fills its slot; another sits in it by the alignment.
    if (controlMain) {
      childSize[m] = slots[i];
      offset[m] = pos;
    } else {
      offset[m] = pos + (slots[i] - childSize[m]) * align[m];
    }
    const LayoutSizes& cross = sizes[i].cross;
    if (controlCross) {
      // A child with flexible weight may grow to the inner size, another only to its preferred
      // size. With 100 of room, minimum 20 and preferred 60, the result is 100 with weight and 60
      // without; with 10 of room both get 20. The maximum with cross.min below keeps the bounds in
      // the order std::clamp requires.
      const float most = cross.flexible > 0 ? std::max(innerCross, cross.min) : cross.preferred;
      childSize[c] = std::clamp(innerCross, cross.min, std::max(most, cross.min));
    }
    offset[c] = padStart[c] + (innerCross - childSize[c]) * align[c];

    child.anchorMin = child.anchorMax = Vec2(0, 1);
    child.sizeDelta = childSize;
    // Offsets run down from the top while anchored positions run up, hence the sign and the 1 -
    // pivot.y. An offset of 10, a height of 40 and a pivot in the middle give -(10 + 20) = -30.
    child.anchoredPosition = Vec2(offset.x + childSize.x * child.pivot.x,
                                  -(offset.y + childSize.y * (1 - child.pivot.y)));
    // Advances by the slot, not by the child's size, so a child smaller than its slot does not
    // pull the next one closer.
    pos += slots[i] + spacing;
  }
}

void LayoutGroup::ForceRebuild() { Canvas::ForceUpdateCanvases(gameObject().GetEngine()); }

void LayoutGroup::Serialize(Archive& ar) {
  ar.Field("padding", padding);
  ar.Field("spacing", spacing);
  ar.Field("childAlignment", childAlignment, AlignmentNames());
  ar.Field("childControlWidth", childControlWidth);
  ar.Field("childControlHeight", childControlHeight);
  ar.Field("childForceExpandWidth", childForceExpandWidth);
  ar.Field("childForceExpandHeight", childForceExpandHeight);
  ar.Field("reverseArrangement", reverseArrangement);
}

void LayoutElement::Serialize(Archive& ar) {
  ar.Field("ignoreLayout", ignoreLayout);
  ar.Field("minWidth", minWidth);
  ar.Field("minHeight", minHeight);
  ar.Field("preferredWidth", preferredWidth);
  ar.Field("preferredHeight", preferredHeight);
  ar.Field("flexibleWidth", flexibleWidth);
  ar.Field("flexibleHeight", flexibleHeight);
}

// Handles each axis on its own; an unconstrained one keeps its sizeDelta.
void ContentSizeFitter::Fit(RectTransform& self) {
  const RectTransform::Siblings& sib = self.UiSiblings();
  for (int axis = 0; axis < 2; ++axis) {
    const FitMode mode = axis == 0 ? horizontalFit : verticalFit;
    if (mode == FitMode::Unconstrained) continue;
    LayoutSizes s;
    // An enabled group on the same object is measured directly, so a LayoutElement beside it does
    // not change the fit. Without such a group the LayoutElement does count, over the graphic.
    if (sib.layout && sib.layout->Enabled()) {
      s = sib.layout->SizesAlong(axis);
    } else {
      s = LayoutSizesOf(self, axis, true);
    }
    // SetSizeAlong takes the full size and subtracts the span of the anchors, so the fit also
    // holds for stretched anchors.
    self.SetSizeAlong(axis, mode == FitMode::MinSize ? s.min : s.preferred);
  }
}

void ContentSizeFitter::Serialize(Archive& ar) {
  ar.Field("horizontalFit", horizontalFit, std::span<const EnumName<FitMode>>(kFitModes));
  ar.Field("verticalFit", verticalFit, std::span<const EnumName<FitMode>>(kFitModes));
}

}  // namespace engine::ui
