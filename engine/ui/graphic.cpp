/*
 * Turns an Image into at most one draw item, appended to the caller's list. The item starts as the
 * full screen rectangle with its colour, clip and flips, and a filled image then narrows it: a
 * radial fill passes its settings on to the item, while a bar trims the rectangle and the uvs
 * here. The name tables serve Serialize, which writes the enums by name.
 */
#include "engine/ui/graphic.h"

#include <algorithm>
#include <cmath>

namespace engine::ui {

namespace {

constexpr EnumName<ImageType> kImageTypes[] = {
    {"Simple", ImageType::Simple},
    {"Filled", ImageType::Filled},
};
constexpr EnumName<FillMethod> kFillMethods[] = {
    {"Horizontal", FillMethod::Horizontal},
    {"Vertical", FillMethod::Vertical},
    {"Radial360", FillMethod::Radial360},
};

}  // namespace

const char* ToString(UiDrawKind kind) {
  switch (kind) {
    case UiDrawKind::Image:
      return "Image";
    case UiDrawKind::Text:
      return "Text";
    case UiDrawKind::Icon:
      return "Icon";
  }
  return "?";
}

void Image::AddDrawItems(const GraphicDrawContext& context, UiDrawList& out) {
  const RectTransform& rt = context.rect;
  UiDrawItem item;
  item.kind = UiDrawKind::Image;
  item.source = this;
  item.object = &gameObject();
  item.rect = rt.ScreenRect();
  item.color = context.color;
  item.texture = sprite;
  item.greyscale = greyscale;
  item.flipX = rt.PixelScale().x < 0;
  item.flipY = rt.PixelScale().y < 0;
  item.clipped = context.clipped;
  item.clip = context.clip;
  const Vec2 px = glm::abs(rt.PixelScale());
  // The radius is in canvas units, so it is scaled to pixels by the smaller axis: radius 10 at a
  // scale of 2 by 3 gives 20. The absolute scale keeps a mirrored element from getting a negative
  // radius.
  item.cornerRadius = std::max(0.0f, cornerRadius) * std::min(px.x, px.y);

  if (type == ImageType::Filled) {
    const float amount = Clamp01(fillAmount);
    // An empty fill adds no item at all, rather than one of zero size.
    if (amount <= 0) return;
    if (fillMethod == FillMethod::Radial360) {
      item.radial = RadialFill::Radial360;
      item.fillAmount = amount;
      // Radial fills have four origins; the bars below test only for 1, so any other value fills
      // from the left or bottom.
      item.fillOrigin = std::clamp(fillOrigin, 0, 3);
      item.fillClockwise = fillClockwise;
    } else {
      // A bar: cut both the rectangle and the picture, so the picture is not squeezed.
      const int axis = fillMethod == FillMethod::Horizontal ? 0 : 1;
      // A mirrored element fills from the other side of the screen, as its picture does;
      // the uvs name the part of the picture, which the renderer mirrors with the flip.
      const bool mirrored = axis == 0 ? item.flipX : item.flipY;
      // Mirroring swaps the screen side. With fillOrigin 1, flipX set, amount 0.25 and a rectangle
      // from x 100 to 300, the bar keeps 100 to 150.
      const bool fromMaxOnScreen = (fillOrigin == 1) != mirrored;
      const float length = item.rect.max[axis] - item.rect.min[axis];
      if (fromMaxOnScreen) {
        item.rect.min[axis] = item.rect.max[axis] - length * amount;
      } else {
        item.rect.max[axis] = item.rect.min[axis] + length * amount;
      }
      // Tests fillOrigin alone, without the mirroring: in that same case uvMin becomes 0.75, the
      // picture's right quarter.
      if (fillOrigin == 1) {
        item.uvMin[axis] = 1 - amount;
      } else {
        item.uvMax[axis] = amount;
      }
    }
  }
  out.items.push_back(item);
}

void Image::Serialize(Archive& ar) {
  SerializeGraphic(ar);
  ar.Field("sprite", sprite);
  ar.Field("type", type, std::span<const EnumName<ImageType>>(kImageTypes));
  ar.Field("fillMethod", fillMethod, std::span<const EnumName<FillMethod>>(kFillMethods));
  ar.Field("fillAmount", fillAmount);
  ar.Field("fillOrigin", fillOrigin);
  ar.Field("fillClockwise", fillClockwise);
  ar.Field("cornerRadius", cornerRadius);
  ar.Field("greyscale", greyscale);
}

}  // namespace engine::ui
