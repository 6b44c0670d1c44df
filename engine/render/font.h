#pragma once
// TrueType fonts for 3D text. A font is read once, its printable Latin-1 glyphs packed into
// one greyscale atlas (the coverage of each pixel), and text laid out from the glyphs'
// advances and kerning. Nothing here needs a GPU, so headless runs measure text exactly
// as windows draw it.
//
// Layout units: `size` is the height of one line from the font's ascent to its descent;
// x runs right and y up, the first line's top at y = 0 before anchoring.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace engine::render {

enum class TextAlignment { Left, Center, Right };
enum class TextAnchor { Top, Middle, Bottom };

struct GlyphQuad {
  Vec2 min{0, 0};    // bottom left
  Vec2 max{0, 0};    // top right
  Vec2 uvMin{0, 0};  // atlas coordinates of min (v down the atlas, row 0 first)
  Vec2 uvMax{0, 0};
};

struct TextLayout {
  std::vector<GlyphQuad> quads;
  float width = 0;   // of the widest line, by advances
  float height = 0;  // lines times line height
  int lines = 0;
  Vec2 min{0, 0};  // the box of width x height after alignment and anchoring
  Vec2 max{0, 0};
};

class Font {
 public:
  static constexpr int kAtlasSize = 1024;
  static constexpr float kPixelHeight = 64;
  static constexpr const char* kDefaultFont = "DejaVuSans.ttf";

  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // A font file by path, or by file name under the resources' "fonts" folder or the system's
  // DejaVu folder. Loaded once per file; null with a message in `error` when the file is
  // missing or not a font.
  static std::shared_ptr<const Font> Load(const std::string& nameOrPath,
                                          std::string* error = nullptr);
  // The file Load would read; empty when there is none.
  static std::string FindFile(const std::string& nameOrPath);

  const std::string& Path() const { return _path; }
  // UTF-8 text; '\n' starts a line. Characters the atlas lacks show as '?'.
  TextLayout Layout(std::string_view text, float size,
                    TextAlignment alignment = TextAlignment::Left,
                    TextAnchor anchor = TextAnchor::Top) const;
  // Width of one line of text, by advances and kerning (no line breaks).
  float MeasureWidth(std::string_view text, float size) const;
  // Advance of one character at `size`; 0 when the atlas lacks it.
  float Advance(uint32_t codepoint, float size) const;
  bool HasGlyph(uint32_t codepoint) const;

  // kAtlasSize x kAtlasSize coverage bytes, row 0 at the top.
  const std::vector<uint8_t>& Atlas() const { return _atlas; }

 private:
  struct Impl;
  Font();
  std::unique_ptr<Impl> _impl;
  std::string _path;
  std::vector<uint8_t> _atlas;
};

// Decodes UTF-8; a malformed byte reads as U+FFFD and decoding goes on at the next byte.
std::vector<uint32_t> DecodeUtf8(std::string_view text);

}  // namespace engine::render
