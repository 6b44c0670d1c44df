/*
 * Turns drags and page requests into an x offset on the content strip. A drag notes where the
 * strip and the pointer began and moves the strip from those two values; release hands the nearest
 * page to GoToPage, which clamps it, stores it as the index and then glides or jumps. Drag and
 * glide write the same offset, so a new drag or page request kills the running tween first.
 */
#include "engine/ui/snap_scroller.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "engine/tween/tweens.h"

namespace engine::ui {

namespace {

// Relies on Ease running without gaps from 0 to InOutBounce: a value added after that one would be
// missing here. Built once and kept, so the span Serialize makes over it stays valid.
const std::vector<EnumName<Ease>>& EaseNames() {
  static const std::vector<EnumName<Ease>> names = [] {
    std::vector<EnumName<Ease>> out;
    for (int i = 0; i <= static_cast<int>(Ease::InOutBounce); ++i) {
      const Ease e = static_cast<Ease>(i);
      out.push_back({ToString(e), e});
    }
    return out;
  }();
  return names;
}

}  // namespace

RectTransform* SnapScroller::Content() const {
  if (GameObject* c = content.Get()) return FindRectTransform(*c);
  if (transform().ChildCount() > 0) return FindRectTransform(transform().GetChild(0)->gameObject());
  return nullptr;
}

int SnapScroller::PageCount() const {
  const RectTransform* c = Content();
  if (!c) return 0;
  int n = 0;
  for (const Transform* page : c->transform().Children())
    if (page->gameObject().ActiveSelf() && !page->gameObject().IsDestroying()) ++n;
  // A strip with no active pages still counts as one, so 0 means there is no strip and GoToPage
  // can clamp to pages - 1.
  return std::max(n, 1);
}

float SnapScroller::PageWidth() const {
  return pageWidth > 0 ? pageWidth : rectTransform().Size().x;
}

float SnapScroller::ContentX() const {
  const RectTransform* c = Content();
  return c ? c->anchoredPosition.x : 0.0f;
}

void SnapScroller::SetContentX(float x) {
  if (RectTransform* c = Content()) c->anchoredPosition.x = x;
}

void SnapScroller::GoToPage(int index, bool animate) {
  const int pages = PageCount();
  if (pages == 0) return;
  index = std::clamp(index, 0, pages - 1);
  _snap.Kill();
  _index.SetValue(index);
  const float target = -static_cast<float>(index) * PageWidth();
  if (!animate || snapDuration <= 0 || !IsActiveAndEnabled()) {
    SetContentX(target);
    return;
  }
  _snap = Tweens::To(std::function<float()>([this] { return ContentX(); }),
                     std::function<void(float)>([this](float x) { SetContentX(x); }), target,
                     snapDuration)
              .SetEase(snapEase)
              .SetUpdate(true)
              .SetLink(gameObject());
}

void SnapScroller::OnBeginDrag(PointerEventData& data) {
  if (data.button != PointerButton::Left || !Content()) return;
  _snap.Kill();
  _dragging = true;
  _dragStartX = ContentX();
  // From where the finger went down, so the strip stays under it from the first pixel.
  _dragStartPointer = data.pressPosition;
}

void SnapScroller::OnDrag(PointerEventData& data) {
  if (!_dragging) return;
  const RectTransform* c = Content();
  const Transform* parent = c ? c->transform().Parent() : nullptr;
  const RectTransform* space = parent ? FindRectTransform(parent->gameObject()) : nullptr;
  const float pixels = space ? space->PixelScale().x : 1.0f;
  if (pixels == 0) return;
  // The pointer moves in screen pixels, the strip in its parent's units: 100 pixels to the right
  // at scale 2 are 50 units, halved to 25 below if the strip started at 0.
  float x = _dragStartX + (data.position.x - _dragStartPointer.x) / pixels;
  // Past either end the strip follows at half speed.
  const float first = 0;
  const float last = -static_cast<float>(PageCount() - 1) * PageWidth();
  if (x > first) x = first + (x - first) * 0.5f;
  if (x < last) x = last + (x - last) * 0.5f;
  SetContentX(x);
}

void SnapScroller::OnEndDrag(PointerEventData& /*data*/) {
  if (!_dragging) return;
  _dragging = false;
  const float width = PageWidth();
  // At width 400 an offset of -650 gives 1.625, so page 2; a result outside the strip is clamped
  // by GoToPage.
  const int nearest = width > 0 ? static_cast<int>(std::lround(-ContentX() / width)) : 0;
  GoToPage(nearest, true);
}

void SnapScroller::OnDisable() {
  _snap.Kill();
  if (_dragging) {
    // A drag cut short leaves no strip halfway between pages.
    _dragging = false;
    // Dragging leaves the index alone, so this returns to the page last chosen.
    SetContentX(-static_cast<float>(CurrentIndex()) * PageWidth());
  }
}

void SnapScroller::Serialize(Archive& ar) {
  ar.Field("content", content);
  ar.Field("pageWidth", pageWidth);
  ar.Field("snapDuration", snapDuration);
  ar.Field("snapEase", snapEase, std::span<const EnumName<Ease>>(EaseNames()));
}

}  // namespace engine::ui
