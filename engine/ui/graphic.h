#pragma once
// What an element shows. A Graphic is drawn in its RectTransform's rectangle and is what
// pointers hit (when it is a raycast target); an object has at most one. Image draws a
// rectangle: a plain colour, a picture, a rounded panel, or a bar filled partway. Text is in
// text.h.
#include <string>

#include "engine/core/math.h"
#include "engine/resources/archive.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_draw_list.h"

namespace engine::ui {

// What the UI system knows when it asks a graphic for its drawing.
struct GraphicDrawContext {
  const RectTransform& rect;
  Color color;  // colour x tint x inherited alpha
  bool clipped = false;
  UiRect clip;
};

class Graphic : public UiComponent {
 public:
  Color color{1, 1, 1, 1};
  bool raycastTarget = true;

  void SetAlpha(float a) { color.a = a; }
  float Alpha() const { return color.a; }
  // A colour multiplied in at drawing time by whoever shows a state through the graphic (a
  // button's pressed look), so the authored colour is never overwritten.
  void SetTint(const Color& tint) { _tint = tint; }
  const Color& Tint() const { return _tint; }

  // The size a layout that controls it should give it, in its own units; a negative
  // component has no preference.
  virtual Vec2 PreferredSize() { return {-1, -1}; }
  virtual void AddDrawItems(const GraphicDrawContext& context, UiDrawList& out) = 0;

 protected:
  void SerializeGraphic(Archive& ar) {
    ar.Field("color", color);
    ar.Field("raycastTarget", raycastTarget);
  }

 private:
  Color _tint{1, 1, 1, 1};
};

enum class ImageType { Simple, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };

class Image final : public Graphic {
 public:
  std::string sprite;  // a picture's resource path; empty for a plain colour
  ImageType type = ImageType::Simple;
  FillMethod fillMethod = FillMethod::Horizontal;
  float fillAmount = 1;  // 0..1
  // Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top. Radial: 0 bottom, 1 right,
  // 2 top, 3 left.
  int fillOrigin = 0;
  bool fillClockwise = true;
  float cornerRadius = 0;  // canvas units; rounds the panel's corners
  bool greyscale = false;  // a locked card's picture

  void SetFillAmount(float amount) { fillAmount = Clamp01(amount); }

  void AddDrawItems(const GraphicDrawContext& context, UiDrawList& out) override;
  void Serialize(Archive& ar);
};

}  // namespace engine::ui
