#pragma once
// Text standing in the world, such as a gate's "x3": laid out in the object's XY plane and
// read from -Z, like a sprite, or square to the camera with faceCamera. Unlit and blended; a
// font that cannot be loaded is reported once and the text draws nothing.
#include <memory>
#include <string>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/render/font.h"
#include "engine/resources/archive.h"

namespace engine::render {

class TextMesh final : public Component {
 public:
  // The layout follows these fields on its next use.
  std::string text;
  float size = 1;  // world height of one line
  Color color{1, 1, 1, 1};
  TextAlignment alignment = TextAlignment::Center;
  TextAnchor anchor = TextAnchor::Middle;
  std::string font = Font::kDefaultFont;
  int sortingOrder = 0;
  bool faceCamera = false;

  void SetText(std::string value) { text = std::move(value); }
  // Null when the font could not be loaded.
  const Font* GetFont() const;
  const TextLayout& Layout() const;
  float Width() const { return Layout().width; }

  void OnEnable() override;
  void OnDisable() override;

  void Serialize(Archive& ar);

 private:
  mutable std::shared_ptr<const Font> _font;
  mutable std::string _fontLoaded;
  mutable TextLayout _layout;
  mutable std::string _laidText;
  mutable float _laidSize = -1;
  mutable TextAlignment _laidAlignment = TextAlignment::Left;
  mutable TextAnchor _laidAnchor = TextAnchor::Top;
  mutable const Font* _laidFont = nullptr;
};

}  // namespace engine::render
