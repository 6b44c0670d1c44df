#pragma once
// One frame's interface as plain data, in the order it is drawn: canvas by canvas (see
// canvas.h for their order), and inside a canvas depth first, parents before children and
// earlier siblings before later ones, so later siblings cover earlier ones. The UI system
// fills it every frame just before the renderer draws; a renderer draws it over the 3D
// picture (overlay canvases) or on each camera canvas's plane.
//
// Positions are screen pixels, origin at the bottom left, y up. Strings and glyph lists are
// views into the components that made them: read the list in the frame it was made.
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/render/camera.h"
#include "engine/render/font.h"
#include "engine/ui/ui_rect.h"

namespace engine::ui {

class Canvas;
enum class RenderMode;

enum class UiDrawKind {
  Image,  // a rectangle: plain colour, a picture, rounded corners, partly filled
  Text,   // glyphs from a font atlas
  Icon,   // a picture inside a text ("<sprite name=...>")
};

const char* ToString(UiDrawKind kind);

enum class RadialFill { None, Radial360 };

struct UiDrawItem {
  UiDrawKind kind = UiDrawKind::Image;
  const Component* source = nullptr;
  const GameObject* object = nullptr;
  // What shows. A horizontally or vertically filled image is already cut to its filled part
  // (rect and uv both).
  UiRect rect;
  Vec2 uvMin{0, 0};  // texture coordinates, v up (0 at the picture's bottom)
  Vec2 uvMax{1, 1};
  // The graphic's colour times its tint times the alpha of every group above it.
  Color color{1, 1, 1, 1};
  std::string_view texture;  // a resource path; empty for a plain colour
  float cornerRadius = 0;    // pixels
  bool greyscale = false;
  bool flipX = false;  // mirrored by a negative scale
  bool flipY = false;
  // A radial fill is left to the renderer: the pie of `fillAmount` (0..1) starting at
  // `fillOrigin` (0 bottom, 1 right, 2 top, 3 left), clockwise or not.
  RadialFill radial = RadialFill::None;
  float fillAmount = 1;
  int fillOrigin = 0;
  bool fillClockwise = true;
  // Text: a glyph at quad q covers glyphOrigin + q.min * glyphScale to glyphOrigin + q.max *
  // glyphScale (a negative scale mirrors), textured from font->Atlas() at q's uvs.
  const render::Font* font = nullptr;
  const std::vector<render::GlyphQuad>* glyphs = nullptr;
  Vec2 glyphOrigin{0, 0};
  Vec2 glyphScale{1, 1};
  // Only the part inside `clip` shows (a RectMask above it).
  bool clipped = false;
  UiRect clip;
};

struct UiCanvasDraw {
  const Canvas* canvas = nullptr;
  RenderMode mode{};
  int sortingOrder = 0;
  UiRect pixelRect;  // the part of the screen the canvas covers
  float scaleFactor = 1;
  // Camera canvases: the camera's view that frame and the plane's distance in front of it.
  bool hasCamera = false;
  render::CameraView view;
  float planeDistance = 100;
  size_t firstItem = 0;
  size_t itemCount = 0;
};

struct UiDrawList {
  int64_t frame = 0;
  Vec2 screenSize{0, 0};
  std::vector<UiCanvasDraw> canvases;
  std::vector<UiDrawItem> items;

  size_t Size() const { return items.size(); }
  void Clear() {
    canvases.clear();
    items.clear();
  }
};

}  // namespace engine::ui
