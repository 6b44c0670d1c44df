/*
 * Turns a string with inline tags into positioned glyphs and icons, and those into draw items.
 * DisplayedText resolves the string, SplitSpriteTags and Atomise cut it up, BreakLines fills
 * lines, and BuildStretches joins the pieces again for measuring; LayoutFor places the result and
 * AddDrawItems hands it on. The string, the font and the layout are each cached beside a copy of
 * the inputs they came from, so public fields may be changed directly and the next call notices.
 * The pieces are views into the displayed string, which must stay unchanged while a layout is
 * being built.
 */
#include "engine/ui/text.h"

#include <algorithm>
#include <cctype>

#include "engine/core/engine.h"
#include "engine/core/format.h"
#include "engine/core/log.h"

namespace engine::ui {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

// Reads one <sprite name="..."> (or name=...) at text[0]; the tag's length, or 0 when what
// is there is not one.
size_t ReadSpriteTag(std::string_view text, std::string_view& name) {
  constexpr std::string_view kOpen = "<sprite";
  if (text.substr(0, kOpen.size()) != kOpen) return 0;
  size_t i = kOpen.size();
  // A space or tab must follow, so "<sprites name=x>" is not a tag.
  if (i >= text.size() || !IsSpace(text[i])) return 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  constexpr std::string_view kName = "name";
  if (text.substr(i, kName.size()) != kName) return 0;
  i += kName.size();
  while (i < text.size() && IsSpace(text[i])) ++i;
  if (i >= text.size() || text[i] != '=') return 0;
  ++i;
  while (i < text.size() && IsSpace(text[i])) ++i;
  if (i >= text.size()) return 0;
  size_t start = i;
  if (text[i] == '"') {
    start = ++i;
    while (i < text.size() && text[i] != '"' && text[i] != '>') ++i;
    if (i >= text.size() || text[i] != '"') return 0;
    name = text.substr(start, i - start);
    ++i;
  } else {
    while (i < text.size() && !IsSpace(text[i]) && text[i] != '>' && text[i] != '"') ++i;
    name = text.substr(start, i - start);
  }
  while (i < text.size() && IsSpace(text[i])) ++i;
  // Nothing but spaces may follow the name, so a second attribute makes the whole tag plain text.
  // `name` may already be set by then; only the returned length tells whether a tag was read.
  if (i >= text.size() || text[i] != '>' || name.empty()) return 0;
  return i + 1;
}

// The pieces lines are made of: words (text without spaces), spaces, icons and breaks.
struct Atom {
  enum Kind { Word, Space, Icon, Break } kind = Word;
  std::string_view text;  // the characters, or the icon's name
  float width = 0;
};

struct Line {
  std::vector<Atom> atoms;
  // Sum of the atoms' own widths, used for breaking only; placing uses the width BuildStretches
  // measures over joined pieces.
  float width = 0;
};

std::vector<Atom> Atomise(const render::Font& font, std::string_view shown, float fontSize) {
  std::vector<Atom> atoms;
  for (const TextRun& run : SplitSpriteTags(shown)) {
    if (run.icon) {
      atoms.push_back({Atom::Icon, run.text, fontSize});
      continue;
    }
    std::string_view t = run.text;
    size_t i = 0;
    while (i < t.size()) {
      size_t j = i;
      if (t[i] == '\n') {
        atoms.push_back({Atom::Break, t.substr(i, 1), 0});
        ++i;
        continue;
      }
      // A piece runs on while the characters are of the same sort, so "a  b" becomes a word, one
      // space atom of two characters and a word.
      const bool space = IsSpace(t[i]);
      while (j < t.size() && t[j] != '\n' && IsSpace(t[j]) == space) ++j;
      const std::string_view piece = t.substr(i, j - i);
      atoms.push_back(
          {space ? Atom::Space : Atom::Word, piece, font.MeasureWidth(piece, fontSize)});
      i = j;
    }
  }
  return atoms;
}

// Greedy filling: a word goes to the next line when it would pass `maxWidth`, unless it is
// the first on its line. Spaces at a break are dropped.
std::vector<Line> BreakLines(const std::vector<Atom>& atoms, float maxWidth, bool wrap) {
  // Starts with one line, so even an empty list gives one, and "a\n" gives two.
  std::vector<Line> lines(1);
  std::vector<Atom> spaces;  // waiting for the next word to see whether they stay
  size_t i = 0;
  while (i < atoms.size()) {
    const Atom& a = atoms[i];
    if (a.kind == Atom::Break) {
      spaces.clear();
      lines.emplace_back();
      ++i;
      continue;
    }
    if (a.kind == Atom::Space) {
      spaces.push_back(a);
      ++i;
      continue;
    }
    // A word: the words and icons that touch, up to the next space or break.
    size_t j = i;
    float wordWidth = 0;
    while (j < atoms.size() && (atoms[j].kind == Atom::Word || atoms[j].kind == Atom::Icon))
      wordWidth += atoms[j++].width;
    float spaceWidth = 0;
    for (const Atom& s : spaces) spaceWidth += s.width;
    Line* line = &lines.back();
    // With maxWidth 100, a line of 60, a space of 10 and a word of 40 make 110, so the word starts
    // a new line of width 40 and the space is lost. The small margin keeps a rounding error from
    // wrapping text that just fits.
    if (wrap && maxWidth > 0 && !line->atoms.empty() &&
        line->width + spaceWidth + wordWidth > maxWidth + 1e-3f) {
      lines.emplace_back();
      // Adding a line may move the others in memory, so the pointer is taken again.
      line = &lines.back();
    } else {
      // Leading spaces of a paragraph stay, as written.
      for (const Atom& s : spaces) line->atoms.push_back(s);
      line->width += spaceWidth;
    }
    spaces.clear();
    for (size_t k = i; k < j; ++k) line->atoms.push_back(atoms[k]);
    line->width += wordWidth;
    i = j;
  }
  // Trailing spaces of the last paragraph count, as a caret would show them.
  for (const Atom& s : spaces) {
    lines.back().atoms.push_back(s);
    lines.back().width += s.width;
  }
  return lines;
}

// Neighbouring words and spaces of one run are one stretch of the source text: measured
// and laid out together, so kerning between them holds. Returns the line's width.
struct Stretch {
  bool icon;
  std::string_view text;
  float width;
};

float BuildStretches(const render::Font& font, const Line& line, float fontSize,
                     std::vector<Stretch>& out) {
  out.clear();
  float width = 0;
  for (size_t a = 0; a < line.atoms.size();) {
    const Atom& atom = line.atoms[a];
    if (atom.kind == Atom::Icon) {
      out.push_back({true, atom.text, atom.width});
      width += atom.width;
      ++a;
      continue;
    }
    const char* begin = atom.text.data();
    const char* end = begin + atom.text.size();
    size_t b = a + 1;
    // Joins atoms whose characters follow each other in memory: in "one two" the word, space and
    // word become one stretch of seven characters. Comparing pointers works because the views all
    // point into one string.
    while (b < line.atoms.size() && line.atoms[b].kind != Atom::Icon &&
           line.atoms[b].text.data() == end) {
      end += line.atoms[b].text.size();
      ++b;
    }
    const std::string_view stretch(begin, static_cast<size_t>(end - begin));
    out.push_back({false, stretch, font.MeasureWidth(stretch, fontSize)});
    width += out.back().width;
    a = b;
  }
  return width;
}

}  // namespace

std::vector<TextRun> SplitSpriteTags(std::string_view text) {
  std::vector<TextRun> runs;
  size_t plainStart = 0;
  size_t i = 0;
  while (i < text.size()) {
    const size_t lt = text.find('<', i);
    if (lt == std::string_view::npos) break;
    std::string_view name;
    const size_t length = ReadSpriteTag(text.substr(lt), name);
    if (length == 0) {
      // Only the search moves on; plainStart stays, so the '<' remains part of the surrounding
      // plain run.
      i = lt + 1;
      continue;
    }
    if (lt > plainStart) runs.push_back({false, text.substr(plainStart, lt - plainStart)});
    runs.push_back({true, name});
    // Both markers jump past the tag, so two tags in a row leave no empty run between them.
    i = plainStart = lt + length;
  }
  if (plainStart < text.size()) runs.push_back({false, text.substr(plainStart)});
  return runs;
}

void Text::SetText(std::string value) {
  text = std::move(value);
  // DisplayedText prefers the term, so a leftover one would hide the new string.
  term.clear();
}

void Text::SetTerm(std::string value) { term = std::move(value); }

void Text::SetParameter(std::string_view name, std::string value) {
  for (TextParameter& p : parameters) {
    if (p.name == name) {
      p.value = std::move(value);
      return;
    }
  }
  parameters.push_back({std::string(name), std::move(value)});
}

// The pointer leads into `parameters`; adding a parameter may move the entries and leave it
// dangling.
const std::string* Text::Parameter(std::string_view name) const {
  for (const TextParameter& p : parameters)
    if (p.name == name) return &p.value;
  return nullptr;
}

const std::string& Text::DisplayedText() {
  const bool fromTerm = !term.empty();
  const std::string& source = fromTerm ? term : text;
  Localization* loc = fromTerm ? &Localization::Of(gameObject().GetEngine()) : nullptr;
  // Plain text uses version 0, so a new localisation version redoes only texts shown from a term.
  const uint64_t version = loc ? loc->Version() : 0;
  if (fromTerm == _shownFromTerm && version == _shownVersion && source == _shownFrom &&
      parameters == _shownParameters)
    return _shown;
  _shownFromTerm = fromTerm;
  _shownVersion = version;
  _shownFrom = source;
  _shownParameters = parameters;
  _shown = loc ? loc->Translate(term, parameters) : Localization::ApplyParameters(text, parameters);
  return _shown;
}

const render::Font* Text::GetFont() {
  if (font != _fontLoaded) {
    // Noted before loading, so a font that fails is not loaded and logged again on each call;
    // giving `font` another value tries again.
    _fontLoaded = font;
    std::string error;
    _font = render::Font::Load(font, &error);
    _fontFailed = !_font;
    if (_fontFailed)
      Log::Error(Format("[UI] text \"{0}\": no font \"{1}\" ({2}); it shows nothing",
                        gameObject().Name(), font, error));
  }
  return _font.get();
}

const UiTextLayout& Text::Layout() {
  const RectTransform& rt = rectTransform();
  LayoutFor(rt.Size().x, rt.Size().y, rt.pivot);
  return _layout;
}

void Text::LayoutFor(float width, float height, const Vec2& pivot) {
  const std::string& shown = DisplayedText();
  const render::Font* f = GetFont();
  if (f == _laidFont && shown == _laidText && fontSize == _laidFontSize &&
      lineSpacing == _laidLineSpacing && height == _laidHeight && pivot == _laidPivot &&
      alignment == _laidAlignment && wrap == _laidWrap && spriteFolder == _laidSpriteFolder &&
      width == _laidWidth)
    return;
  _laidFont = f;
  _laidText = shown;
  _laidFontSize = fontSize;
  _laidLineSpacing = lineSpacing;
  _laidWidth = width;
  _laidHeight = height;
  _laidPivot = pivot;
  _laidAlignment = alignment;
  _laidWrap = wrap;
  _laidSpriteFolder = spriteFolder;
  // Cleared before the early return, so text that cannot be laid out shows nothing rather than its
  // previous glyphs. The inputs are stored by then, so this case is cached too.
  _layout = UiTextLayout();
  if (!f || fontSize <= 0 || shown.empty()) return;

  const std::vector<Line> lines = BreakLines(Atomise(*f, shown, fontSize), width, wrap);
  const float lineHeight = fontSize * std::max(lineSpacing, 0.0f);
  const Vec2 align = AlignmentFraction(alignment);
  const float contentHeight = lineHeight * static_cast<float>(lines.size());
  const float boxLeft = -pivot.x * width;
  const float boxTop = (1 - pivot.y) * height;
  // y points up from the pivot. A box 100 high with pivot 0.5 has its top at 50; content 40 high,
  // aligned to the middle, starts at 50 - 60 * 0.5 = 20. Content taller than the box makes the
  // difference negative and, when centred, sticks out equally above and below.
  float top = boxTop - (height - contentHeight) * align.y;
  _layout.contentSize.y = contentHeight;
  // The x edges start swapped, right as min and left as max, so the first line replaces both and
  // the rest can only widen them.
  _layout.contentRect = {{boxLeft + width, top - contentHeight}, {boxLeft, top}};

  std::vector<Stretch> stretches;
  for (const Line& line : lines) {
    const float lineWidth = BuildStretches(*f, line, fontSize, stretches);
    const float left = boxLeft + (width - lineWidth) * align.x;
    // Glyphs and icons sit in the middle of a line taller than the font.
    const float glyphTop = top - (lineHeight - fontSize) * 0.5f;
    float pen = left;
    for (const Stretch& st : stretches) {
      if (st.icon) {
        TextIcon icon;
        icon.name = std::string(st.text);
        icon.texture = spriteFolder.empty() ? icon.name : spriteFolder + "/" + icon.name;
        icon.rect = {{pen, glyphTop - fontSize}, {pen + fontSize, glyphTop}};
        _layout.icons.push_back(std::move(icon));
      } else {
        const render::TextLayout laid =
            f->Layout(st.text, fontSize, render::TextAlignment::Left, render::TextAnchor::Top);
        for (render::GlyphQuad q : laid.quads) {
          q.min += Vec2(pen, glyphTop);
          q.max += Vec2(pen, glyphTop);
          _layout.glyphs.push_back(q);
        }
      }
      pen += st.width;
    }
    _layout.lineWidths.push_back(lineWidth);
    _layout.contentSize.x = std::max(_layout.contentSize.x, lineWidth);
    _layout.contentRect.min.x = std::min(_layout.contentRect.min.x, left);
    _layout.contentRect.max.x = std::max(_layout.contentRect.max.x, left + lineWidth);
    top -= lineHeight;
  }
}

Vec2 Text::PreferredSize() {
  const std::string& shown = DisplayedText();
  const render::Font* f = GetFont();
  if (!f || fontSize <= 0 || shown.empty()) return {0, 0};
  const std::vector<Line> lines = BreakLines(Atomise(*f, shown, fontSize), 0, false);
  std::vector<Stretch> stretches;
  float width = 0;
  for (const Line& l : lines) width = std::max(width, BuildStretches(*f, l, fontSize, stretches));
  return {width, fontSize * std::max(lineSpacing, 0.0f) * static_cast<float>(lines.size())};
}

void Text::AddDrawItems(const GraphicDrawContext& context, UiDrawList& out) {
  // Called first because it refreshes the font and the glyphs the items point to.
  const UiTextLayout& laid = Layout();
  const RectTransform& rt = context.rect;
  auto screenRect = [&](const UiRect& local) {
    const Vec2 a = rt.LocalToScreen(local.min);
    const Vec2 b = rt.LocalToScreen(local.max);
    // A negative scale swaps the corners; sorting them keeps min below max, and the flip flags
    // carry the mirroring for icons.
    return UiRect{glm::min(a, b), glm::max(a, b)};
  };
  if (!laid.glyphs.empty()) {
    UiDrawItem item;
    item.kind = UiDrawKind::Text;
    item.source = this;
    item.object = &gameObject();
    item.rect = screenRect(laid.contentRect);
    item.color = context.color;
    item.font = _font.get();
    // A pointer into the cached layout: the next relayout replaces these glyphs.
    item.glyphs = &laid.glyphs;
    item.glyphOrigin = rt.PivotScreenPosition();
    item.glyphScale = rt.PixelScale();
    item.clipped = context.clipped;
    item.clip = context.clip;
    out.items.push_back(item);
  }
  for (const TextIcon& icon : laid.icons) {
    UiDrawItem item;
    item.kind = UiDrawKind::Icon;
    item.source = this;
    item.object = &gameObject();
    item.rect = screenRect(icon.rect);
    // Pictures keep their own colours; only the text's fading reaches them.
    item.color = Color(1, 1, 1, context.color.a);
    // A view of the string held in the layout, so the loop must take `icon` by reference; a copy
    // would leave it dangling.
    item.texture = icon.texture;
    item.flipX = rt.PixelScale().x < 0;
    item.flipY = rt.PixelScale().y < 0;
    item.clipped = context.clipped;
    item.clip = context.clip;
    out.items.push_back(item);
  }
}

// The caches are not stored: loaded values that differ from the remembered inputs cause the rework
// on the next call.
void Text::Serialize(Archive& ar) {
  SerializeGraphic(ar);
  ar.Field("text", text);
  ar.Field("term", term);
  ar.Field("parameters", parameters);
  ar.Field("fontSize", fontSize);
  ar.Field("lineSpacing", lineSpacing);
  ar.Field("alignment", alignment, AlignmentNames());
  ar.Field("wrap", wrap);
  ar.Field("font", font);
  ar.Field("spriteFolder", spriteFolder);
}

}  // namespace engine::ui
