#pragma once
// Where an interface element sits. A RectTransform is a component beside the object's
// Transform and holds the authored placement; the UI system resolves it once a frame (and on
// Canvas::ForceUpdateCanvases) into a rectangle of screen pixels, top-down from the canvas:
//
//   the anchors are fractions of the parent's rectangle (min = max: a point, else a stretch);
//   sizeDelta is how much bigger than the span of its anchors the rectangle is;
//   anchoredPosition is where the pivot sits, from the point between the anchors that the
//   pivot's fractions pick;
//   the Transform's local scale then scales the rectangle about its pivot, and with it
//   everything below (a punch of the scale is how the game bounces a counter).
// The Transform's local position and rotation are not used: move elements through the
// anchored position. Units are the canvas's: pixels divided by its scale factor.
#include <cstdint>
#include <span>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/resources/archive.h"
#include "engine/ui/ui_rect.h"

namespace engine::ui {

class Canvas;
class CanvasGroup;
class ContentSizeFitter;
class Graphic;
class LayoutElement;
class LayoutGroup;
class RectMask;
class RectTransform;

// The base of every interface component. When it wakes it gives its object a RectTransform
// if it has none, as every element needs one; subclasses that override Awake call it first.
class UiComponent : public Component {
 public:
  ~UiComponent() override;
  void Awake() override;
  RectTransform& rectTransform() const;

 private:
  mutable RectTransform* _rect = nullptr;
};

class RectTransform final : public Component {
 public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition{0, 0};
  Vec2 sizeDelta{100, 100};

  ~RectTransform() override;
  void Awake() override;

  void SetAnchors(const Vec2& min, const Vec2& max) {
    anchorMin = min;
    anchorMax = max;
  }
  // Fills the parent exactly.
  void StretchToParent();
  // The corners' offsets from their anchors: the lower left corner from anchorMin, the upper
  // right from anchorMax. Setting one keeps the other corner where it is.
  Vec2 OffsetMin() const { return anchoredPosition - sizeDelta * pivot; }
  Vec2 OffsetMax() const { return anchoredPosition + sizeDelta * (Vec2(1, 1) - pivot); }
  void SetOffsetMin(const Vec2& offset);
  void SetOffsetMax(const Vec2& offset);
  // Makes the rectangle `size` units big with the anchors it has, from the parent's size at
  // the last resolve (a rectangle anchored to a point needs no parent for this).
  void SetSize(const Vec2& size);
  void SetSizeAlong(int axis, float size);  // 0 width, 1 height

  // As of the last resolve. An element that has not been resolved under an enabled canvas
  // reports an empty rectangle at the origin.
  bool IsResolved() const;
  const UiRect& ScreenRect() const { return _screenRect; }
  // Its own size in its own units (before its scale), as the anchors and sizeDelta make it.
  Vec2 Size() const { return _size; }
  // Its rectangle around the pivot in its own units.
  UiRect LocalRect() const { return {-_size * pivot, _size * (Vec2(1, 1) - pivot)}; }
  // Screen pixels per unit of its own, with every scale above it and the canvas's; negative
  // on an axis that a negative scale mirrors.
  Vec2 PixelScale() const { return _pixelScale; }
  Vec2 PivotScreenPosition() const { return _pivotPx; }
  Vec2 LocalToScreen(const Vec2& local) const { return _pivotPx + local * _pixelScale; }
  // False when it has been scaled to nothing on an axis.
  bool ScreenToLocal(const Vec2& screen, Vec2& local) const;
  // Moves the anchored position so that the pivot lands on `screen`. False when the parent
  // is scaled to nothing or the element has not been resolved.
  bool SetPivotScreenPosition(const Vec2& screen);
  // The outermost canvas above it at the last resolve; null when none shows it.
  Canvas* GetCanvas() const;

  void Serialize(Archive& ar);

  // The interface components beside it, found once per change of any interface object's
  // components rather than searched for every frame. For the UI's own parts.
  struct Siblings {
    Graphic* graphic = nullptr;
    CanvasGroup* group = nullptr;
    Canvas* canvas = nullptr;
    LayoutGroup* layout = nullptr;
    LayoutElement* layoutElement = nullptr;
    ContentSizeFitter* fitter = nullptr;
    RectMask* mask = nullptr;
    uint64_t version = ~0ull;
  };
  const Siblings& UiSiblings();

 private:
  friend class UiSystem;

  Siblings _siblings;
  UiRect _screenRect;
  Vec2 _size{0, 0};
  Vec2 _pixelScale{1, 1};
  Vec2 _pivotPx{0, 0};
  // What placing it again needs from its parent.
  Vec2 _anchorRefPx{0, 0};
  Vec2 _parentPixelScale{1, 1};
  Vec2 _parentSize{0, 0};
  Canvas* _canvas = nullptr;
  const void* _resolvedBy = nullptr;
  uint64_t _resolvePass = 0;
};

// Content spells alignments by name: "UpperLeft" ... "LowerRight".
std::span<const EnumName<Alignment>> AlignmentNames();

// The RectTransform of an object, or null. Faster than GetComponent, which the UI would
// otherwise ask for every object of every frame.
RectTransform* FindRectTransform(const GameObject& obj);

namespace detail {
// Bumped whenever an interface component wakes or goes, so cached sibling lists refresh.
uint64_t UiComponentsVersion();
void BumpUiComponentsVersion();
}  // namespace detail

}  // namespace engine::ui
