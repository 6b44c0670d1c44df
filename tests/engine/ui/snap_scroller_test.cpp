// The snap scroller: a strip of three pages that follows a finger and settles on a page.
#include <gtest/gtest.h>

#include "ui_test_support.h"

using namespace uitest;

namespace {

// A 300 x 200 window in the middle of a 1000 x 1000 screen, showing one of three pages.
class Scroller : public ::testing::Test {
 protected:
  Scroller() {
    Canvas& canvas = MakeCanvas(e, {1000, 1000});
    RectTransform& window = AddElement(canvas.transform(), "Window", {.size = {300, 200}});
    window.gameObject().AddComponent<Image>();
    window.gameObject().AddComponent<RectMask>();
    scroller = &window.gameObject().AddComponent<SnapScroller>();
    content = &AddElement(window.transform(), "Content",
                          {{0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {0, 0}, {900, 200}});
    content->gameObject().AddComponent<HorizontalLayoutGroup>();
    for (int i = 0; i < 3; ++i) {
      RectTransform& page =
          AddElement(content->transform(), "Page" + std::to_string(i), {.size = {300, 200}});
      page.gameObject().AddComponent<Image>();
    }
    Image& buttonImage = AddImage(content->transform().GetChild(0)->gameObject().transform(),
                                  "PageButton", {100, 50}, {100, 100});
    buttonImage.gameObject().AddComponent<Button>().OnClick().Subscribe(
        [this](rx::Unit) { ++clicks; });
    scroller->OnIndexChanged().Subscribe([this](int i) { indices.push_back(i); });
    e.Frame();
  }
  void Swipe(float dx, const Vec2& from = {500, 500}) {
    Finger f(e);
    f.Down(from);
    // In a few steps, as a finger reports them.
    for (int step = 1; step <= 4; ++step) f.Move(from + Vec2(dx * static_cast<float>(step) / 4, 0));
    f.Up(from + Vec2(dx, 0));
  }

  Engine e;
  SnapScroller* scroller;
  RectTransform* content;
  std::vector<int> indices;
  int clicks = 0;
};

TEST_F(Scroller, ReleasingSnapsToTheNearestPage) {
  struct Case {
    float dx;
    int page;
  };
  const Case cases[] = {
      {-100, 0},                        // a third of a page: back
      {-160, 1},                        // past half: on
      {-400, 1}, {-500, 2}, {+100, 0},  // before the first page
      {-900, 2},                        // past the last
  };
  for (const Case& c : cases) {
    scroller->GoToPage(0, false);
    Swipe(c.dx);
    EXPECT_EQ(scroller->CurrentIndex(), c.page) << c.dx;
    EXPECT_TRUE(scroller->IsSnapping()) << c.dx;
    e.RunFrames(30);  // half a second: the glide of a quarter second is over
    EXPECT_FALSE(scroller->IsSnapping()) << c.dx;
    EXPECT_FLOAT_EQ(content->anchoredPosition.x, -300.0f * static_cast<float>(c.page)) << c.dx;
  }
}

TEST_F(Scroller, TheStripFollowsTheFingerAndResistsPastTheEnds) {
  Finger f(e);
  f.Down({500, 500});
  f.Move({380, 500});
  EXPECT_FLOAT_EQ(content->anchoredPosition.x, -120);
  f.Move({620, 500});  // 120 before the first page: half of it
  EXPECT_FLOAT_EQ(content->anchoredPosition.x, 60);
  EXPECT_TRUE(scroller->IsDragging());
  f.Up({620, 500});
  EXPECT_FALSE(scroller->IsDragging());
}

TEST_F(Scroller, TheIndexStreamTellsOfEveryNewPage) {
  Swipe(-200);
  e.RunFrames(30);
  scroller->GoToPage(5, false);  // clamped to the last page
  scroller->GoToPage(2);         // already there: nothing new
  scroller->GoToPage(0);
  EXPECT_EQ(indices, (std::vector<int>{0, 1, 2, 0}));
}

TEST_F(Scroller, AGrabDuringTheGlideStopsIt) {
  Swipe(-200);
  e.RunFrames(3);
  ASSERT_TRUE(scroller->IsSnapping());
  Finger f(e);
  f.Down({500, 500});
  f.Move({480, 500});
  EXPECT_FALSE(scroller->IsSnapping());
  f.Up({480, 500});
}

TEST_F(Scroller, ButtonsOnAPageClickOnATapButNotOnASwipe) {
  // The button covers 450..550 x 450..550 of the screen on page 0.
  Finger f(e);
  f.Tap({500, 500});
  EXPECT_EQ(clicks, 1);
  Swipe(-200);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(scroller->CurrentIndex(), 1);
}

TEST_F(Scroller, PagesOutsideTheWindowCannotBeTouched) {
  // Page 1 lies at 650..950, right of the window: masked out.
  EXPECT_EQ(UiSystem::Of(e).Raycast({800, 500}), nullptr);
  GameObject* hit = UiSystem::Of(e).Raycast({400, 500});
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->Name(), "Page0");
  scroller->GoToPage(1, false);
  e.Frame();
  hit = UiSystem::Of(e).Raycast({400, 500});
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->Name(), "Page1");
}

}  // namespace
