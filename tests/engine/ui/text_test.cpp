// Interface text: inline coin pictures, line breaking and alignment, and what reaches the
// draw list.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/log.h"
#include "ui_test_support.h"

using namespace uitest;

namespace {

// Checks how a Text component turns its string into glyphs, icons and line widths, and what of
// that reaches the interface's draw list. The fixture puts one label, 600 x 100 at font size 40,
// in the middle of a 1000 x 1000 screen. Its tests set a string and read Layout(), whose
// coordinates count from the label's centre. The draw list is read only after a frame has run. The
// missing-font test builds its own engine and label instead.
class TextTest : public ::testing::Test {
 protected:
  TextTest() {
    canvas = &MakeCanvas(e, {1000, 1000});
    rect = &AddElement(canvas->transform(), "Label", {.size = {600, 100}});
    text = &rect->gameObject().AddComponent<Text>();
    text->fontSize = 40;
    Canvas::ForceUpdateCanvases(e);
  }
  // Starts far to the left, so a layout without glyphs gives -1e9 and any lower bound checked
  // against it holds trivially.
  float GlyphsRight(const UiTextLayout& l) {
    float right = -1e9f;
    for (const render::GlyphQuad& q : l.glyphs) right = std::max(right, q.max.x);
    return right;
  }
  Engine e;
  Canvas* canvas;
  RectTransform* rect;
  Text* text;
};

TEST_F(TextTest, ASpriteTagIsLaidOutAsAnIconAfterTheText) {
  ASSERT_NE(text->GetFont(), nullptr) << "the default font must be installed";
  text->SetText("Take 120 <sprite name=\"img_coin\">");
  const UiTextLayout& l = text->Layout();
  ASSERT_EQ(l.icons.size(), 1u);
  const TextIcon& icon = l.icons[0];
  EXPECT_EQ(icon.name, "img_coin");
  EXPECT_EQ(icon.texture, "UI/Sprites/img_coin");
  EXPECT_NEAR(icon.rect.Width(), 40, 1e-3f);  // a square one line high
  EXPECT_NEAR(icon.rect.Height(), 40, 1e-3f);
  // After the text and its space, and the whole line centred in the box.
  const float textWidth = text->GetFont()->MeasureWidth("Take 120 ", 40);
  EXPECT_NEAR(icon.rect.min.x - l.contentRect.min.x, textWidth, 1e-2f);
  EXPECT_GE(icon.rect.min.x, GlyphsRight(l) - 1e-3f);
  EXPECT_NEAR(l.contentSize.x, textWidth + 40, 1e-2f);
  // Opposite edges that sum to zero, -w/2 and +w/2, mean the line is centred on x = 0.
  EXPECT_NEAR(l.contentRect.min.x + l.contentRect.max.x, 0, 1e-2f);
  // The tag itself draws no glyphs: as many as "Take120" has letters.
  EXPECT_EQ(l.glyphs.size(), 7u);

  // The icon reaches the draw list after the text, placed on the screen.
  e.Frame();
  const UiDrawList& list = UiSystem::Of(e).DrawList();
  ASSERT_EQ(list.Size(), 2u);
  EXPECT_EQ(list.items[0].kind, UiDrawKind::Text);
  EXPECT_EQ(list.items[0].glyphs->size(), 7u);
  EXPECT_EQ(list.items[1].kind, UiDrawKind::Icon);
  EXPECT_EQ(list.items[1].texture, "UI/Sprites/img_coin");
  // The label's centre shows at 500, so adding it turns the layout's x into a screen x.
  EXPECT_NEAR(list.items[1].rect.min.x, 500 + icon.rect.min.x, 1e-2f);
  EXPECT_NEAR(list.items[1].rect.Center().y, 500, 1e-2f);
}

TEST_F(TextTest, OnlyWellFormedSpriteTagsAreIcons) {
  struct Case {
    const char* text;
    std::vector<std::string> icons;
  };
  // Quotes and spaces around the equals sign are optional. A tag that is unclosed, nameless,
  // empty-named or merely starts with "sprite" stays plain text.
  const Case cases[] = {
      {"<sprite name=\"img_coin\">", {"img_coin"}},
      {"<sprite name=img_coin>x<sprite  name = \"star\" >", {"img_coin", "star"}},
      {"<sprite name=\"img_coin\"", {}},
      {"<sprite>", {}},
      {"<sprite name=\"\">", {}},
      {"<b>bold</b> <spritely name=\"x\">", {}},
      {"a < b <sprite name=\"c\"> > d", {"c"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> icons;
    std::string plain;
    for (const TextRun& run : SplitSpriteTags(c.text)) {
      if (run.icon)
        icons.emplace_back(run.text);
      else
        plain += run.text;
    }
    EXPECT_EQ(icons, c.icons) << c.text;
    // Only texts without icons can be compared whole: "a < b <sprite name=\"c\"> > d" loses its
    // tag from the plain runs.
    if (c.icons.empty()) {
      EXPECT_EQ(plain, c.text);  // nothing lost
    }
  }
}

TEST_F(TextTest, LongTextsBreakBetweenWordsAndAlign) {
  ASSERT_NE(text->GetFont(), nullptr);
  rect->sizeDelta = {300, 200};
  text->alignment = Alignment::UpperLeft;
  text->SetText("one two three four five six");
  Canvas::ForceUpdateCanvases(e);
  const UiTextLayout& wrapped = text->Layout();
  ASSERT_GE(wrapped.lineWidths.size(), 2u);
  for (float w : wrapped.lineWidths) EXPECT_LE(w, 300 + 1e-3f);
  // A 300 x 200 box around its centre spans -150..150 across and -100..100 upwards.
  EXPECT_NEAR(wrapped.contentRect.max.y, 100, 1e-3f);   // from the top of the box
  EXPECT_NEAR(wrapped.contentRect.min.x, -150, 1e-3f);  // and its left edge

  // A word longer than the box keeps a line of its own rather than being cut.
  text->SetText("short extraordinarilylongwordthatcannotfit end");
  const UiTextLayout& longWord = text->Layout();
  ASSERT_EQ(longWord.lineWidths.size(), 3u);
  EXPECT_GT(longWord.lineWidths[1], 300);

  text->wrap = false;
  text->SetText("one two three four five six\nseven");
  // Without wrapping only the newline breaks the text, whatever the width of the box.
  EXPECT_EQ(text->Layout().lineWidths.size(), 2u);
  const Vec2 preferred = text->PreferredSize();
  EXPECT_NEAR(preferred.x, text->GetFont()->MeasureWidth("one two three four five six", 40), 1e-2f);
  // Two lines of 40 each; the width above is that of the longer line.
  EXPECT_NEAR(preferred.y, 80, 1e-3f);

  text->alignment = Alignment::LowerRight;
  text->SetText("end");
  const UiTextLayout& right = text->Layout();
  EXPECT_NEAR(right.contentRect.max.x, 150, 1e-3f);
  EXPECT_NEAR(right.contentRect.min.y, -100, 1e-3f);
}

TEST(TextFontTest, AMissingFontIsReportedOnceAndDrawsNothing) {
  Engine e;
  Canvas& canvas = MakeCanvas(e, {500, 500});
  Text& text = AddElement(canvas.transform(), "Label", {}).gameObject().AddComponent<Text>();
  text.font = "NoSuchFont.ttf";
  text.SetText("hello");
  // Capturing starts after SetText, so the one error counted below has to come from the frames.
  LogCapture log;
  // Several frames, since an error repeated on each would count 3.
  e.RunFrames(3);
  EXPECT_EQ(log.Count(LogLevel::Error), 1);
  EXPECT_TRUE(log.Contains("NoSuchFont.ttf"));
  EXPECT_EQ(UiSystem::Of(e).DrawList().Size(), 0u);
  EXPECT_TRUE(text.Layout().glyphs.empty());
}

}  // namespace
