/*
 * Holds the editing and lookup side of element placement. The setters turn sizes, corners and
 * screen points into sizeDelta and anchoredPosition, using parent values kept from the last
 * resolve, so their effect on the screen rectangle shows at the next one. A shared version counter
 * ties the components together: waking or destroying one raises it, and UiSiblings searches an
 * object's components again only when its stored version differs.
 */
#include "engine/ui/rect_transform.h"

#include <typeinfo>

#include "engine/core/engine.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui_system.h"

namespace engine::ui {

namespace {
// One counter serves all objects, so a change on any of them makes every sibling list stale.
// Siblings start at ~0, which differs from this 1 and forces the first search.
uint64_t g_componentsVersion = 1;

constexpr EnumName<Alignment> kAlignments[] = {
    {"UpperLeft", Alignment::UpperLeft},       {"UpperCenter", Alignment::UpperCenter},
    {"UpperRight", Alignment::UpperRight},     {"MiddleLeft", Alignment::MiddleLeft},
    {"MiddleCenter", Alignment::MiddleCenter}, {"MiddleRight", Alignment::MiddleRight},
    {"LowerLeft", Alignment::LowerLeft},       {"LowerCenter", Alignment::LowerCenter},
    {"LowerRight", Alignment::LowerRight},
};
}  // namespace

std::span<const EnumName<Alignment>> AlignmentNames() { return kAlignments; }

namespace detail {
uint64_t UiComponentsVersion() { return g_componentsVersion; }
void BumpUiComponentsVersion() { ++g_componentsVersion; }
}  // namespace detail

RectTransform* FindRectTransform(const GameObject& obj) {
  // Every component of every element every frame: the remembered cast is a table lookup,
  // where comparing type_infos compares their names.
  for (const auto& c : obj.Components())
    if (!c->IsDestroying())
      if (RectTransform* rt = c->As<RectTransform>()) return rt;
  return nullptr;
}

// ----- UiComponent

UiComponent::~UiComponent() { detail::BumpUiComponentsVersion(); }

// Raises the version even when a RectTransform is already there, as this component itself has to
// appear in the sibling list.
void UiComponent::Awake() {
  detail::BumpUiComponentsVersion();
  if (!FindRectTransform(gameObject())) gameObject().AddComponent<RectTransform>();
}

RectTransform& UiComponent::rectTransform() const {
  // The remembered pointer is used only while it is not destroyed and belongs to this object.
  // Otherwise it is looked up again, and a RectTransform is added if there is none, so callers
  // always get one.
  if (!_rect || _rect->IsDestroyed() || &_rect->gameObject() != &gameObject()) {
    _rect = FindRectTransform(gameObject());
    if (!_rect) _rect = &gameObject().AddComponent<RectTransform>();
  }
  return *_rect;
}

// ----- RectTransform

RectTransform::~RectTransform() { detail::BumpUiComponentsVersion(); }

void RectTransform::Awake() { detail::BumpUiComponentsVersion(); }

void RectTransform::StretchToParent() {
  anchorMin = {0, 0};
  anchorMax = {1, 1};
  anchoredPosition = {0, 0};
  sizeDelta = {0, 0};
}

void RectTransform::SetOffsetMin(const Vec2& offset) {
  // Read before sizeDelta changes, since OffsetMax is computed from it. With pivot 0.5, a maximum
  // of 50 and a new minimum of -30, the size becomes 80 and the position -30 + 40 = 10, which puts
  // the maximum at 50 again.
  const Vec2 max = OffsetMax();
  sizeDelta = max - offset;
  anchoredPosition = offset + sizeDelta * pivot;
}

void RectTransform::SetOffsetMax(const Vec2& offset) {
  const Vec2 min = OffsetMin();
  sizeDelta = offset - min;
  anchoredPosition = min + sizeDelta * pivot;
}

void RectTransform::SetSize(const Vec2& size) {
  // The anchors already span part of the parent: stretched over 400 units, a wanted size of 300
  // needs a sizeDelta of -100.
  sizeDelta = size - (anchorMax - anchorMin) * _parentSize;
}

void RectTransform::SetSizeAlong(int axis, float size) {
  const int a = axis == 0 ? 0 : 1;
  sizeDelta[a] = size - (anchorMax[a] - anchorMin[a]) * _parentSize[a];
}

bool RectTransform::IsResolved() const {
  if (!_resolvedBy) return false;
  const UiSystem& ui = UiSystem::Of(gameObject().GetEngine());
  // Both the system and the pass must match, so an element left out of the latest pass counts as
  // unresolved even though its old values remain.
  return _resolvedBy == &ui && _resolvePass == ui.ResolvePass();
}

bool RectTransform::ScreenToLocal(const Vec2& screen, Vec2& local) const {
  // The inverse of LocalToScreen; a negative, mirroring scale divides correctly, only zero cannot.
  if (_pixelScale.x == 0 || _pixelScale.y == 0) return false;
  local = (screen - _pivotPx) / _pixelScale;
  return true;
}

bool RectTransform::SetPivotScreenPosition(const Vec2& screen) {
  if (!IsResolved() || _parentPixelScale.x == 0 || _parentPixelScale.y == 0) return false;
  // With the anchor point at pixel 100 and a parent scale of 2, a target at pixel 300 gives (300 -
  // 100) / 2 = 100 units.
  anchoredPosition = (screen - _anchorRefPx) / _parentPixelScale;
  return true;
}

Canvas* RectTransform::GetCanvas() const { return IsResolved() ? _canvas : nullptr; }

const RectTransform::Siblings& RectTransform::UiSiblings() {
  const uint64_t version = detail::UiComponentsVersion();
  if (_siblings.version == version) return _siblings;
  Siblings s;
  s.version = version;
  for (const auto& c : gameObject().Components()) {
    Component* comp = c.get();
    if (comp->IsDestroying()) continue;
    // Graphic and LayoutGroup are bases, so these two need a dynamic_cast to find their
    // subclasses. In each slot the first component found stays.
    if (!s.graphic)
      if (auto* g = dynamic_cast<Graphic*>(comp)) s.graphic = g;
    if (!s.layout)
      if (auto* l = dynamic_cast<LayoutGroup*>(comp)) s.layout = l;
    // The remaining kinds are matched by exact type, which is what makes the static_casts valid; a
    // class derived from one of them would not be found.
    const std::type_info& type = typeid(*comp);
    if (!s.group && type == typeid(CanvasGroup)) s.group = static_cast<CanvasGroup*>(comp);
    if (!s.canvas && type == typeid(Canvas)) s.canvas = static_cast<Canvas*>(comp);
    if (!s.layoutElement && type == typeid(LayoutElement))
      s.layoutElement = static_cast<LayoutElement*>(comp);
    if (!s.fitter && type == typeid(ContentSizeFitter))
      s.fitter = static_cast<ContentSizeFitter*>(comp);
    if (!s.mask && type == typeid(RectMask)) s.mask = static_cast<RectMask*>(comp);
  }
  _siblings = s;
  return _siblings;
}

void RectTransform::Serialize(Archive& ar) {
  // Only the authored placement is stored; the resolved values come back with the next pass.
  ar.Field("anchorMin", anchorMin);
  ar.Field("anchorMax", anchorMax);
  ar.Field("pivot", pivot);
  ar.Field("anchoredPosition", anchoredPosition);
  ar.Field("sizeDelta", sizeDelta);
}

}  // namespace engine::ui
