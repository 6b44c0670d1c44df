/*
 * Turns a font file into a glyph atlas and text into positioned quads. Load resolves a name
 * through FindFile, keeps the file's bytes, packs two character ranges into a one-byte-per-pixel
 * atlas and caches the finished, immutable Font by the name asked for. Measuring and layout then
 * decode UTF-8, swap characters the font cannot show for '?', and add up packed advances and
 * kerning in atlas pixels before scaling to the caller's size. Layout relies on MeasureWidth
 * walking a line exactly as it does itself, since alignment places lines by those widths.
 */
#include "engine/render/font.h"

#include <stb/stb_truetype.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "engine/core/format.h"
#include "engine/resources/resources.h"

namespace engine::render {

namespace fs = std::filesystem;

namespace {

// The printable ASCII and Latin-1 blocks: every label and number the game shows.
constexpr int kRangeCount = 2;
constexpr int kFirst[kRangeCount] = {32, 160};
constexpr int kCount[kRangeCount] = {95, 96};
constexpr uint32_t kFallback = '?';
constexpr const char* kSystemFontDir = "/usr/share/fonts/truetype/dejavu";

}  // namespace

struct Font::Impl {
  // stbtt_fontinfo points into these bytes instead of copying them, so they must live as long as
  // info is used for glyph and kerning lookups.
  std::vector<unsigned char> data;
  stbtt_fontinfo info{};
  stbtt_packedchar chars[kRangeCount][96]{};
  float scale = 1;       // font units to atlas pixels
  float ascent = 0;      // atlas pixels
  float lineHeight = 0;  // atlas pixels, ascent - descent + gap

  // Maps a character to its row and column in chars, leaving the outputs untouched when it lies in
  // neither range. For example 233 falls in the second range and gives range 1, index 73.
  bool Locate(uint32_t cp, int& range, int& index) const {
    for (int r = 0; r < kRangeCount; ++r) {
      if (cp >= static_cast<uint32_t>(kFirst[r]) &&
          cp < static_cast<uint32_t>(kFirst[r] + kCount[r])) {
        range = r;
        index = static_cast<int>(cp) - kFirst[r];
        return true;
      }
    }
    return false;
  }
  const stbtt_packedchar* Find(uint32_t cp) const {
    int r = 0, i = 0;
    return Locate(cp, r, i) ? &chars[r][i] : nullptr;
  }
};

Font::Font() : _impl(std::make_unique<Impl>()) {}
Font::~Font() = default;

// The lead byte tells how many continuation bytes follow, and each of those adds six bits. The
// bytes C3 A9 give 3, then 3 * 64 + 41 = 233.
std::vector<uint32_t> DecodeUtf8(std::string_view text) {
  std::vector<uint32_t> out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    auto b = static_cast<unsigned char>(text[i]);
    int extra = 0;
    uint32_t cp = 0;
    if (b < 0x80) {
      cp = b;
    } else if ((b & 0xE0) == 0xC0) {
      cp = b & 0x1F;
      extra = 1;
    } else if ((b & 0xF0) == 0xE0) {
      cp = b & 0x0F;
      extra = 2;
    } else if ((b & 0xF8) == 0xF0) {
      cp = b & 0x07;
      extra = 3;
    } else {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    bool ok = i + static_cast<size_t>(extra) < text.size();
    for (int k = 1; ok && k <= extra; ++k) {
      auto c = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
      if ((c & 0xC0) != 0x80) {
        ok = false;
      } else {
        cp = (cp << 6) | (c & 0x3F);
      }
    }
    if (!ok) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

std::string Font::FindFile(const std::string& nameOrPath) {
  if (nameOrPath.empty()) return {};
  std::error_code ec;
  fs::path given(nameOrPath);
  if (given.is_absolute()) return fs::is_regular_file(given, ec) ? given.string() : std::string();
  // Relative names may not climb out of the folders below. The test is on the plain text, so a
  // file name containing two dots in a row is refused as well.
  if (nameOrPath.find("..") != std::string::npos) return {};
  const fs::path candidates[] = {fs::path(Resources::Root()) / "fonts" / given,
                                 fs::path(Resources::Root()) / given,
                                 fs::path(kSystemFontDir) / given};
  for (const fs::path& p : candidates)
    if (fs::is_regular_file(p, ec)) return p.string();
  return {};
}

std::shared_ptr<const Font> Font::Load(const std::string& nameOrPath, std::string* error) {
  // Failures are remembered too, so a label with a bad font name costs one look, not one a
  // frame.
  static std::map<std::string, std::shared_ptr<const Font>> cache;
  static std::map<std::string, std::string> failures;
  // The cache is keyed by the requested name, with the empty name standing for the default font,
  // so a bare file name and the full path to that file load separately.
  std::string key = nameOrPath.empty() ? kDefaultFont : nameOrPath;
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  if (auto it = failures.find(key); it != failures.end()) {
    if (error) *error = it->second;
    return nullptr;
  }
  auto fail = [&](std::string message) -> std::shared_ptr<const Font> {
    if (error) *error = message;
    failures.emplace(key, std::move(message));
    return nullptr;
  };

  std::string path = FindFile(key);
  if (path.empty()) {
    return fail(Format("no font file \"{0}\" (looked in the resources' fonts folder and {1})", key,
                       kSystemFontDir));
  }
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) return fail(Format("font file {0} could not be read", path));

  std::shared_ptr<Font> font(new Font());
  Impl& impl = *font->_impl;
  impl.data = std::move(data);
  // The stb call takes no length, so data too short for a header is turned away first.
  int offset = impl.data.size() >= 12 ? stbtt_GetFontOffsetForIndex(impl.data.data(), 0) : -1;
  if (offset < 0 || !stbtt_InitFont(&impl.info, impl.data.data(), offset)) {
    return fail(Format("{0} is not a TrueType font", path));
  }
  impl.scale = stbtt_ScaleForPixelHeight(&impl.info, kPixelHeight);
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&impl.info, &ascent, &descent, &gap);
  impl.ascent = static_cast<float>(ascent) * impl.scale;
  // stb gives descent as a negative number, so the subtraction adds the depth below the baseline.
  // Since scale was chosen for the same span, this comes out at kPixelHeight, 64 up to rounding.
  impl.lineHeight = static_cast<float>(ascent - descent) * impl.scale;

  font->_atlas.assign(static_cast<size_t>(kAtlasSize) * kAtlasSize, 0);
  stbtt_pack_context pack;
  if (!stbtt_PackBegin(&pack, font->_atlas.data(), kAtlasSize, kAtlasSize, 0, 2, nullptr)) {
    return fail(Format("{0}: the glyph atlas could not be set up", path));
  }
  bool packed = true;
  for (int r = 0; r < kRangeCount; ++r) {
    // A glyph the font lacks still gets an (empty) entry; HasGlyph asks the font itself.
    packed = stbtt_PackFontRange(&pack, impl.data.data(), 0, kPixelHeight, kFirst[r], kCount[r],
                                 impl.chars[r]) != 0 &&
             packed;
  }
  stbtt_PackEnd(&pack);
  if (!packed) return fail(Format("{0}: its glyphs do not fit the atlas", path));
  font->_path = path;
  cache.emplace(key, font);
  return font;
}

// Glyph index 0 is the font's missing-glyph entry, so a character inside the packed ranges can
// still be absent.
bool Font::HasGlyph(uint32_t cp) const {
  return _impl->Find(cp) && stbtt_FindGlyphIndex(&_impl->info, static_cast<int>(cp)) != 0;
}

float Font::Advance(uint32_t cp, float size) const {
  const stbtt_packedchar* c = _impl->Find(cp);
  return c ? c->xadvance * size / _impl->lineHeight : 0.0f;
}

float Font::MeasureWidth(std::string_view text, float size) const {
  std::vector<uint32_t> cps = DecodeUtf8(text);
  float px = 0;
  for (size_t i = 0; i < cps.size(); ++i) {
    // A space is let through by itself so that it does not turn into a question mark in a font
    // without a space glyph.
    uint32_t cp = HasGlyph(cps[i]) || cps[i] == ' ' ? cps[i] : kFallback;
    const stbtt_packedchar* c = _impl->Find(cp);
    if (!c) continue;
    px += c->xadvance;
    if (i + 1 < cps.size()) {
      px += static_cast<float>(stbtt_GetCodepointKernAdvance(&_impl->info, static_cast<int>(cp),
                                                             static_cast<int>(cps[i + 1]))) *
            _impl->scale;
    }
  }
  return px * size / _impl->lineHeight;
}

TextLayout Font::Layout(std::string_view text, float size, TextAlignment alignment,
                        TextAnchor anchor) const {
  TextLayout out;
  const Impl& impl = *_impl;
  const float unit = size / impl.lineHeight;  // world units per atlas pixel

  // Split into lines first: alignment needs each line's width before placing its glyphs.
  std::vector<std::string_view> lines;
  size_t start = 0;
  // The loop runs one step past the text so that the last line is pushed too: "a\n" gives two
  // lines, the second empty. Empty text would give one empty line, which is cleared below to
  // report zero lines.
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\n') {
      lines.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  if (text.empty()) lines.clear();
  out.lines = static_cast<int>(lines.size());
  out.height = static_cast<float>(lines.size()) * size;
  std::vector<float> widths;
  for (std::string_view line : lines) {
    widths.push_back(MeasureWidth(line, size));
    out.width = std::max(out.width, widths.back());
  }

  // Top keeps the first line's top at 0. With two lines at size 1, Middle puts it at 1 and the box
  // from -1 to 1, while Bottom puts it at 2 with the box resting on 0.
  float top = 0;
  if (anchor == TextAnchor::Middle) top = out.height * 0.5f;
  if (anchor == TextAnchor::Bottom) top = out.height;
  float left = 0;
  if (alignment == TextAlignment::Center) left = -out.width * 0.5f;
  if (alignment == TextAlignment::Right) left = -out.width;
  out.min = Vec2(left, top - out.height);
  out.max = Vec2(left + out.width, top);

  for (size_t l = 0; l < lines.size(); ++l) {
    float lineLeft = 0;
    if (alignment == TextAlignment::Center) lineLeft = -widths[l] * 0.5f;
    if (alignment == TextAlignment::Right) lineLeft = -widths[l];
    // stb places glyphs in pixels with y down from the baseline; we go up from the top.
    float baseline = top - static_cast<float>(l) * size - impl.ascent * unit;
    std::vector<uint32_t> cps = DecodeUtf8(lines[l]);
    float penX = 0, penY = 0;
    for (size_t i = 0; i < cps.size(); ++i) {
      uint32_t cp = HasGlyph(cps[i]) || cps[i] == ' ' ? cps[i] : kFallback;
      int range = 0, index = 0;
      if (!impl.Locate(cp, range, index)) continue;
      stbtt_aligned_quad q;
      stbtt_GetPackedQuad(impl.chars[range], kAtlasSize, kAtlasSize, index, &penX, &penY, &q, 0);
      // A glyph without ink, such as a space, has moved the pen already and needs no quad.
      if (q.x1 > q.x0 && q.y1 > q.y0) {
        GlyphQuad g;
        // stb's y1 is the lower edge, so it makes the smaller y here and pairs with t1 in the
        // texture coordinates.
        g.min = Vec2(lineLeft + q.x0 * unit, baseline - q.y1 * unit);
        g.max = Vec2(lineLeft + q.x1 * unit, baseline - q.y0 * unit);
        g.uvMin = Vec2(q.s0, q.t1);
        g.uvMax = Vec2(q.s1, q.t0);
        out.quads.push_back(g);
      }
      if (i + 1 < cps.size()) {
        penX += static_cast<float>(stbtt_GetCodepointKernAdvance(&impl.info, static_cast<int>(cp),
                                                                 static_cast<int>(cps[i + 1]))) *
                impl.scale;
      }
    }
  }
  return out;
}

}  // namespace engine::render
