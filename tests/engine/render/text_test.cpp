// Text layout with the bundled system font: widths, lines, alignment and anchoring, and
// what happens with characters or fonts that are not there.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "render_test_support.h"

using namespace rendertest;

namespace {

class TextLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    _font = Font::Load(Font::kDefaultFont, &error);
    if (!_font) GTEST_SKIP() << "the DejaVu fonts are not installed here: " << error;
  }
  std::shared_ptr<const Font> _font;
};

TEST_F(TextLayoutTest, WidthsGrowByEachCharactersAdvanceAndScaleWithSize) {
  const Font& f = *_font;
  EXPECT_EQ(f.MeasureWidth("", 1), 0.0f);
  float x3 = f.MeasureWidth("x3", 1);
  EXPECT_GT(x3, 0.5f);  // two characters of a line one unit high
  EXPECT_LT(x3, 1.5f);
  // Digits share one advance in this font, so a longer factor is one digit wider.
  EXPECT_NEAR(f.MeasureWidth("x33", 1) - x3, f.Advance('3', 1), 1e-4f);
  EXPECT_NEAR(f.MeasureWidth("x3", 2.5f), 2.5f * x3, 1e-4f);
  EXPECT_GT(f.MeasureWidth("WWW", 1), f.MeasureWidth("iii", 1));
  // Kerning: a pair the font tightens is narrower than its two advances.
  EXPECT_LT(f.MeasureWidth("AV", 1), f.Advance('A', 1) + f.Advance('V', 1));
}

TEST_F(TextLayoutTest, LinesAlignmentAndAnchorPlaceTheBox) {
  struct Case {
    TextAlignment alignment;
    TextAnchor anchor;
    float minX;  // in widths of the text
    float maxY;  // in heights of the text
  };
  const Case cases[] = {{TextAlignment::Left, TextAnchor::Top, 0, 0},
                        {TextAlignment::Center, TextAnchor::Middle, -0.5f, 0.5f},
                        {TextAlignment::Right, TextAnchor::Bottom, -1, 1}};
  for (const Case& c : cases) {
    TextLayout l = _font->Layout("x3\nwider line", 0.5f, c.alignment, c.anchor);
    EXPECT_EQ(l.lines, 2);
    EXPECT_NEAR(l.height, 1.0f, 1e-5f);
    EXPECT_NEAR(l.width, _font->MeasureWidth("wider line", 0.5f), 1e-5f);
    EXPECT_NEAR(l.min.x, c.minX * l.width, 1e-4f);
    EXPECT_NEAR(l.max.y, c.maxY * l.height, 1e-4f);
    // Every glyph lies inside the box (give or take the overhang of its ink).
    for (const GlyphQuad& g : l.quads) {
      EXPECT_GE(g.min.x, l.min.x - 0.05f);
      EXPECT_LE(g.max.x, l.max.x + 0.05f);
      EXPECT_GE(g.min.y, l.min.y - 0.05f);
      EXPECT_LE(g.max.y, l.max.y + 0.05f);
      EXPECT_LT(g.uvMin.x, g.uvMax.x);
    }
  }
  // Spaces take room but draw nothing.
  EXPECT_EQ(_font->Layout("a b", 1).quads.size(), 2u);
}

TEST_F(TextLayoutTest, MissingGlyphsShowAsQuestionMarksAndBadBytesDoNotStopTheText) {
  EXPECT_TRUE(_font->HasGlyph('x'));
  EXPECT_TRUE(_font->HasGlyph(0xD7));  // the multiplication sign of "×3"
  EXPECT_FALSE(_font->HasGlyph(0x4E00));
  EXPECT_NEAR(_font->MeasureWidth("\xE4\xB8\x80", 1), _font->MeasureWidth("?", 1), 1e-5f);
  EXPECT_EQ(DecodeUtf8("a\xC3\xA9"
                       "b"),
            (std::vector<uint32_t>{'a', 0xE9, 'b'}));
  EXPECT_EQ(DecodeUtf8("a\xC3"), (std::vector<uint32_t>{'a', 0xFFFD}));
  EXPECT_EQ(DecodeUtf8("\xFF"
                       "b"),
            (std::vector<uint32_t>{0xFFFD, 'b'}));
  EXPECT_EQ(_font->Layout("\xFFok", 1).quads.size(), 3u);
}

TEST(TextFont, AFontThatIsNotThereIsReportedOnceAndDrawsNothing) {
  std::string error;
  EXPECT_EQ(Font::Load("NoSuchFont.ttf", &error), nullptr);
  EXPECT_NE(error.find("NoSuchFont.ttf"), std::string::npos);
  std::filesystem::path notAFont = std::filesystem::temp_directory_path() /
                                   ("dusk_not_a_font_" + std::to_string(::getpid()) + ".ttf");
  { std::ofstream(notAFont) << "these are words, not glyphs"; }
  EXPECT_EQ(Font::Load(notAFont.string(), &error), nullptr);
  EXPECT_NE(error.find("not a TrueType font"), std::string::npos);
  std::filesystem::remove(notAFont);

  Engine engine;
  Renderer& renderer = engine.Service<Renderer>();
  AddCamera(engine, {0, 0, -5}, {0, 0, 0});
  GameObject& gate = engine.CreateObject("Gate");
  TextMesh& text = gate.AddComponent<TextMesh>();
  text.text = "x3";
  text.font = "NoSuchFont.ttf";
  LogCapture log;
  engine.RunFrames(3);
  EXPECT_EQ(log.Count(LogLevel::Error), 1);
  EXPECT_TRUE(log.Contains("NoSuchFont.ttf"));
  EXPECT_TRUE(renderer.LastFrame().transparent.empty());
}

TEST_F(TextLayoutTest, AGateLabelIsDrawnFacingTheCameraAtItsSize) {
  Engine engine;
  Renderer& renderer = engine.Service<Renderer>();
  AddCamera(engine, {0, 0, -5}, {0, 0, 0});
  GameObject& gate = engine.CreateObject("Gate");
  gate.transform().SetPosition({0, 1, 0});
  TextMesh& text = gate.AddComponent<TextMesh>();
  text.SetText("x3");
  text.size = 0.8f;
  text.color = Color(1, 0.8f, 0, 1);
  engine.Frame();
  ASSERT_EQ(renderer.LastFrame().transparent.size(), 1u);
  const DrawItem& item = renderer.LastFrame().transparent[0];
  EXPECT_EQ(item.kind, DrawKind::Text);
  EXPECT_EQ(item.material.baseColor, text.color);
  EXPECT_NEAR(item.bounds.max.x - item.bounds.min.x, _font->MeasureWidth("x3", 0.8f), 1e-4f);
  EXPECT_NEAR(item.bounds.Center().y, 1, 1e-4f);  // centred on the gate by default

  text.SetText("x10");
  EXPECT_NEAR(text.Width(), _font->MeasureWidth("x10", 0.8f), 1e-5f);
}

}  // namespace
