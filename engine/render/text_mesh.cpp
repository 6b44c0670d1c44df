/*
 * Keeps a text component's font and layout up to date lazily: the public fields may change at any
 * time, and GetFont and Layout compare them with the values last used and redo the work only on a
 * difference. Enabling and disabling add the component to and remove it from RenderWorld's list of
 * texts.
 */
#include "engine/render/text_mesh.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/render/render_world.h"

namespace engine::render {

namespace {
const EnumName<TextAlignment> kAlignments[] = {{"Left", TextAlignment::Left},
                                               {"Center", TextAlignment::Center},
                                               {"Right", TextAlignment::Right}};
const EnumName<TextAnchor> kAnchors[] = {
    {"Top", TextAnchor::Top}, {"Middle", TextAnchor::Middle}, {"Bottom", TextAnchor::Bottom}};
}  // namespace

const Font* TextMesh::GetFont() const {
  // The name is remembered before loading, so a font that fails is tried and logged once, not on
  // every call. Setting another name tries again.
  if (_fontLoaded != font) {
    _fontLoaded = font;
    std::string error;
    _font = Font::Load(font, &error);
    if (!_font) {
      Log::Error(Format("[TextMesh] {0}: {1}; the text \"{2}\" is not drawn.", gameObject().Name(),
                        error, text));
    }
  }
  return _font.get();
}

const TextLayout& TextMesh::Layout() const {
  const Font* f = GetFont();
  if (!f) {
    _layout = TextLayout();
    // Forgetting the font makes the next successful GetFont lay the text out anew, even if no
    // other field changed.
    _laidFont = nullptr;
    return _layout;
  }
  // These five inputs are the cache's key: a size going from 1 to 2 lays out again, while a new
  // colour or sorting order does not. A field that comes to affect the layout must be added here
  // and recorded below.
  if (f != _laidFont || text != _laidText || size != _laidSize || alignment != _laidAlignment ||
      anchor != _laidAnchor) {
    _layout = f->Layout(text, size, alignment, anchor);
    _laidFont = f;
    _laidText = text;
    _laidSize = size;
    _laidAlignment = alignment;
    _laidAnchor = anchor;
  }
  return _layout;
}

void TextMesh::OnEnable() { RenderWorld::Of(gameObject().GetEngine()).texts.Add(this); }
void TextMesh::OnDisable() { RenderWorld::Of(gameObject().GetEngine()).texts.Remove(this); }

void TextMesh::Serialize(Archive& ar) {
  ar.Field("text", text);
  ar.Field("size", size);
  ar.Field("color", color);
  ar.Field("alignment", alignment, std::span<const EnumName<TextAlignment>>(kAlignments));
  ar.Field("anchor", anchor, std::span<const EnumName<TextAnchor>>(kAnchors));
  ar.Field("font", font);
  ar.Field("sortingOrder", sortingOrder);
  ar.Field("faceCamera", faceCamera);
}

}  // namespace engine::render
