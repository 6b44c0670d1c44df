#pragma once
// Horizontal paging: a strip of pages (the active children of `content`, each one page wide)
// that follows a drag and, on release, glides to the page nearest to where it was left.
// Page i shows when the content's anchored x is -i x pageWidth. Dragging past the first or
// the last page moves the strip at half speed, so the end is felt but not passed for good.
// The glide runs in real time, so it looks the same at any game speed.
#include "engine/core/handle.h"
#include "engine/resources/archive.h"
#include "engine/rx/reactive_property.h"
#include "engine/tween/easing.h"
#include "engine/tween/tween.h"
#include "engine/ui/pointer_events.h"
#include "engine/ui/rect_transform.h"

namespace engine::ui {

class SnapScroller final : public UiComponent,
                           public IBeginDragHandler,
                           public IDragHandler,
                           public IEndDragHandler {
 public:
  // The moving strip; null: the scroller's first child.
  Handle<GameObject> content;
  // Width of one page in canvas units; 0: the scroller's own width.
  float pageWidth = 0;
  float snapDuration = 0.25f;
  Ease snapEase = Ease::OutCubic;

  int PageCount() const;
  float PageWidth() const;
  int CurrentIndex() const { return _index.Value(); }
  // The current page at once, then every change (when a glide sets off for another page,
  // or a jump lands on one).
  rx::Observable<int> OnIndexChanged() const { return _index.AsObservable(); }
  // Goes to page `index` (clamped to the pages there are), gliding or at once.
  void GoToPage(int index, bool animate = true);
  bool IsSnapping() const { return _snap.IsActive(); }
  bool IsDragging() const { return _dragging; }
  RectTransform* Content() const;

  void OnBeginDrag(PointerEventData& data) override;
  void OnDrag(PointerEventData& data) override;
  void OnEndDrag(PointerEventData& data) override;

  void OnDisable() override;
  void Serialize(Archive& ar);

 private:
  float ContentX() const;
  void SetContentX(float x);

  rx::ReactiveProperty<int> _index{0};
  Tween _snap;
  bool _dragging = false;
  float _dragStartX = 0;
  Vec2 _dragStartPointer{0, 0};
};

}  // namespace engine::ui
