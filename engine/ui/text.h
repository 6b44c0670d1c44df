#pragma once
// Interface text. It shows either its own string or the translation of a localisation term,
// with its parameters filled in ("HOUSE {house_id}" with house_id = 3 shows "HOUSE 3"; the
// parameters fill a plain string too). Inline pictures are written as
// <sprite name="img_coin"> and laid out as square icons one line high, their picture taken
// from `spriteFolder` + "/" + the name. Lines break at '\n' and, when `wrap` is on, between
// words that would pass the rectangle's width; a word longer than the width keeps its line.
//
// Unlike an Image, a text is not a raycast target unless asked to be, so labels never steal
// a press from the button beneath them.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/font.h"
#include "engine/resources/archive.h"
#include "engine/ui/graphic.h"
#include "engine/ui/localization.h"

namespace engine::ui {

struct TextIcon {
  std::string name;     // as written in the tag
  std::string texture;  // spriteFolder/name
  UiRect rect;          // in the text's own units, around its pivot
};

// A text as laid out, in its own units around its pivot (as RectTransform::LocalRect).
struct UiTextLayout {
  std::vector<render::GlyphQuad> glyphs;
  std::vector<TextIcon> icons;
  std::vector<float> lineWidths;
  Vec2 contentSize{0, 0};  // widest line by advances, lines x line height
  UiRect contentRect;      // where the lines ended up after alignment
};

class Text final : public Graphic {
 public:
  std::string text;
  std::string term;  // when set, shows the term's translation instead of `text`
  TextParameters parameters;
  float fontSize = 36;  // height of one line, ascent to descent, in canvas units
  float lineSpacing = 1;
  Alignment alignment = Alignment::MiddleCenter;
  bool wrap = true;
  std::string font = render::Font::kDefaultFont;
  std::string spriteFolder = "UI/Sprites";

  Text() { raycastTarget = false; }

  // Shows `value` and forgets the term.
  void SetText(std::string value);
  void SetTerm(std::string value);
  // Adds the parameter or replaces its value.
  void SetParameter(std::string_view name, std::string value);
  const std::string* Parameter(std::string_view name) const;

  // What shows: the translation (or the string) with the parameters filled in, tags still
  // in place.
  const std::string& DisplayedText();
  // Laid out for the rectangle's size at the last resolve.
  const UiTextLayout& Layout();
  // Unwrapped size of the displayed text in canvas units.
  Vec2 PreferredSize() override;
  // Null when the font could not be loaded (reported once).
  const render::Font* GetFont();

  void AddDrawItems(const GraphicDrawContext& context, UiDrawList& out) override;
  void Serialize(Archive& ar);

 private:
  void LayoutFor(float width, float height, const Vec2& pivot);

  // What the displayed text and the layout were made from, to tell when to redo them.
  std::string _shownFrom;
  bool _shownFromTerm = false;
  TextParameters _shownParameters;
  uint64_t _shownVersion = 0;
  std::string _shown;

  std::shared_ptr<const render::Font> _font;
  std::string _fontLoaded;
  bool _fontFailed = false;

  UiTextLayout _layout;
  std::string _laidText;
  float _laidFontSize = -1;
  float _laidLineSpacing = -1;
  float _laidWidth = -1;
  float _laidHeight = -1;
  Vec2 _laidPivot{-1, -1};
  Alignment _laidAlignment = Alignment::UpperLeft;
  bool _laidWrap = false;
  std::string _laidSpriteFolder;
  const render::Font* _laidFont = nullptr;
};

// Splits a text into runs of plain text and inline sprite tags. A tag that is not a
// well-formed <sprite name="..."> (or name=...) stays in the text as written.
struct TextRun {
  bool icon = false;
  std::string_view text;  // the plain text, or the sprite's name
};
std::vector<TextRun> SplitSpriteTags(std::string_view text);

}  // namespace engine::ui
