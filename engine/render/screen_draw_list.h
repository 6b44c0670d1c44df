#pragma once
// The interface's part of a frame as the renderer receives it: rectangles and glyph runs in
// screen pixels (origin at the bottom left, y up), layer by layer in drawing order. The
// interface layer (engine/ui) fills it every frame just before the renderer draws; the
// renderer draws overlay layers over the finished 3D picture, and camera layers on a plane
// `planeDistance` in front of their camera, where the world's nearer surfaces may cover them.
//
// The list owns everything it names (texture paths, glyph quads), so it stays valid however
// long after the frame it is read; the null renderer keeps it for tests to read.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/render/camera.h"
#include "engine/render/font.h"

namespace engine::render {

enum class ScreenItemKind : uint8_t {
  Rect,    // a plain colour or a picture, maybe rounded, maybe partly filled
  Glyphs,  // a run of glyphs from a font atlas
};

struct ScreenItem {
  ScreenItemKind kind = ScreenItemKind::Rect;
  const GameObject* object = nullptr;  // who asked for it, for tests and tools
  Vec2 min{0, 0};                      // pixels
  Vec2 max{0, 0};
  Vec2 uvMin{0, 0};  // v up: 0 at the picture's bottom
  Vec2 uvMax{1, 1};
  Color color{1, 1, 1, 1};
  int texture = -1;  // into ScreenDrawList::textures; -1 a plain colour
  float cornerRadius = 0;  // pixels
  bool greyscale = false;
  bool flipX = false;
  bool flipY = false;
  // The pie of `fillAmount` from `fillOrigin` (0 bottom, 1 right, 2 top, 3 left).
  bool radial = false;
  float fillAmount = 1;
  int fillOrigin = 0;
  bool fillClockwise = true;
  // Glyphs: quads [firstGlyph, firstGlyph + glyphCount) of ScreenDrawList::glyphs, each at
  // glyphOrigin + quad * glyphScale.
  const Font* font = nullptr;
  uint32_t firstGlyph = 0;
  uint32_t glyphCount = 0;
  Vec2 glyphOrigin{0, 0};
  Vec2 glyphScale{1, 1};
  // Only what lies inside the clip rectangle shows.
  bool clipped = false;
  Vec2 clipMin{0, 0};
  Vec2 clipMax{0, 0};
};

struct ScreenLayer {
  bool onCameraPlane = false;  // false: over everything
  CameraView view;             // the camera's view that frame, for camera layers
  float planeDistance = 100;
  size_t firstItem = 0;
  size_t itemCount = 0;
};

struct ScreenDrawList {
  int64_t frame = 0;
  Vec2 screenSize{0, 0};
  std::vector<ScreenLayer> layers;
  std::vector<ScreenItem> items;
  std::vector<GlyphQuad> glyphs;
  std::vector<std::string> textures;

  size_t Size() const { return items.size(); }
  bool Empty() const { return items.empty(); }
  void Clear() {
    frame = 0;
    layers.clear();
    items.clear();
    glyphs.clear();
    textures.clear();
  }
  // The index of a texture path, added once.
  int TextureIndex(std::string_view path) {
    if (path.empty()) return -1;
    for (size_t i = textures.size(); i-- > 0;)
      if (textures[i] == path) return static_cast<int>(i);
    textures.emplace_back(path);
    return static_cast<int>(textures.size()) - 1;
  }
  std::string_view TexturePath(const ScreenItem& item) const {
    return item.texture >= 0 && static_cast<size_t>(item.texture) < textures.size()
               ? std::string_view(textures[static_cast<size_t>(item.texture)])
               : std::string_view();
  }
};

}  // namespace engine::render
