// Rows laid out by a horizontal layout group: where each child ends up on screen.
#include <gtest/gtest.h>

#include "ui_test_support.h"

using namespace uitest;

namespace {

// A 500 x 100 group in the top left corner of a 1000 x 1000 screen, padded 20 on the left
// and 5 on top, with three 100 x 50 children 10 apart.
class RowLayout : public ::testing::Test {
 protected:
  RowLayout() {
    Canvas& canvas = MakeCanvas(e, {1000, 1000});
    group = &AddElement(canvas.transform(), "Row", {{0, 1}, {0, 1}, {0, 1}, {0, 0}, {500, 100}});
    row = &group->gameObject().AddComponent<HorizontalLayoutGroup>();
    row->padding.left = 20;
    row->padding.top = 5;
    row->spacing = 10;
    for (int i = 0; i < 3; ++i) {
      RectTransform& child =
          AddElement(group->transform(), "Slot" + std::to_string(i),
                     {.anchorMin = {0.5f, 0.5f}, .anchorMax = {0.5f, 0.5f}, .size = {100, 50}});
      child.gameObject().AddComponent<Image>();
      slots.push_back(&child);
    }
  }
  // Left edge of each child from the group's left, and its top from the group's top.
  std::vector<float> Lefts() {
    Canvas::ForceUpdateCanvases(e);
    std::vector<float> out;
    for (RectTransform* s : slots)
      if (s->gameObject().ActiveSelf()) out.push_back(s->ScreenRect().min.x);
    return out;
  }
  float Top(int i) { return 1000 - slots[static_cast<size_t>(i)]->ScreenRect().max.y; }

  Engine e;
  RectTransform* group;
  HorizontalLayoutGroup* row;
  std::vector<RectTransform*> slots;
};

void ExpectFloats(const std::vector<float>& got, const std::vector<float>& want,
                  const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-3f) << what << " #" << i;
}

TEST_F(RowLayout, ChildrenArePlacedByAlignmentSpacingAndPadding) {
  struct Case {
    Alignment alignment;
    std::vector<float> lefts;
    float top;
  };
  // Inner width 480, the row 320 wide; inner height 95, children 50 high.
  const Case cases[] = {
      {Alignment::UpperLeft, {20, 130, 240}, 5},
      {Alignment::MiddleCenter, {100, 210, 320}, 27.5f},
      {Alignment::LowerRight, {180, 290, 400}, 50},
  };
  for (const Case& c : cases) {
    row->childAlignment = c.alignment;
    ExpectFloats(Lefts(), c.lefts, "alignment " + std::to_string(static_cast<int>(c.alignment)));
    EXPECT_NEAR(Top(0), c.top, 1e-3f);
    EXPECT_EQ(slots[0]->ScreenRect().Size(), Vec2(100, 50));  // sizes are left alone
  }
}

TEST_F(RowLayout, AHiddenChildLeavesNoGap) {
  slots[1]->gameObject().SetActive(false);
  ExpectFloats(Lefts(), {20, 130}, "middle hidden");
  LayoutElement& ignored = slots[2]->gameObject().AddComponent<LayoutElement>();
  slots[1]->gameObject().SetActive(true);
  ignored.ignoreLayout = true;
  // The layout had pinned it to the group's corner; give it its own anchors back.
  slots[2]->anchorMin = slots[2]->anchorMax = {0.5f, 0.5f};
  slots[2]->anchoredPosition = {0, 0};
  Canvas::ForceUpdateCanvases(e);
  ExpectFloats({slots[0]->ScreenRect().min.x, slots[1]->ScreenRect().min.x}, {20, 130},
               "last ignored");
  // The ignored child stays where its own anchors put it: the centre of the group.
  EXPECT_NEAR(slots[2]->ScreenRect().Center().x, 250, 1e-3f);
}

TEST_F(RowLayout, ControlledChildrenShareTheRow) {
  row->childControlWidth = true;
  row->childForceExpandWidth = true;
  // (480 - 2 x 10) / 3 each.
  const float w = 460.0f / 3.0f;
  ExpectFloats(Lefts(), {20, 20 + w + 10, 20 + 2 * (w + 10)}, "expanded");
  EXPECT_NEAR(slots[0]->ScreenRect().Width(), w, 1e-3f);

  // Preferred widths instead, and one flexible child that takes what is left.
  row->childForceExpandWidth = false;
  for (RectTransform* s : slots) s->gameObject().AddComponent<LayoutElement>().preferredWidth = 80;
  slots[2]->gameObject().GetComponent<LayoutElement>()->flexibleWidth = 1;
  ExpectFloats(Lefts(), {20, 110, 200}, "flexible last");
  EXPECT_NEAR(slots[2]->ScreenRect().Width(), 480 - 180, 1e-3f);

  // Too little room: every child goes the same fraction of the way from its preferred
  // width down to its minimum one.
  for (RectTransform* s : slots) {
    LayoutElement* le = s->gameObject().GetComponent<LayoutElement>();
    le->minWidth = 40;
    le->preferredWidth = 140;
    le->flexibleWidth = 0;
  }
  slots[0]->gameObject().GetComponent<LayoutElement>()->preferredWidth = 240;
  // Minimums 140 and preferred 540 with the gaps; 480 is 85% of the way: 210, 125, 125.
  ExpectFloats(Lefts(), {20, 240, 375}, "squeezed");
  EXPECT_NEAR(slots[0]->ScreenRect().Width(), 210, 1e-3f);
  EXPECT_NEAR(slots[1]->ScreenRect().Width(), 125, 1e-3f);
}

TEST_F(RowLayout, ControlledHeightFillsOrTakesThePreferredHeight) {
  row->childControlHeight = true;
  row->childForceExpandHeight = true;
  Canvas::ForceUpdateCanvases(e);
  EXPECT_NEAR(slots[0]->ScreenRect().Height(), 95, 1e-3f);
  row->childForceExpandHeight = false;
  slots[0]->gameObject().AddComponent<LayoutElement>().preferredHeight = 40;
  row->childAlignment = Alignment::MiddleLeft;
  Canvas::ForceUpdateCanvases(e);
  EXPECT_NEAR(slots[0]->ScreenRect().Height(), 40, 1e-3f);
  EXPECT_NEAR(Top(0), 5 + (95 - 40) * 0.5f, 1e-3f);
  // Nothing to say about its height: a plain child gets none, as it asked for none.
  EXPECT_NEAR(slots[1]->ScreenRect().Height(), 0, 1e-3f);
}

TEST_F(RowLayout, AFitterSizesTheGroupToItsRowAndReverseRunsRightToLeft) {
  group->gameObject().AddComponent<ContentSizeFitter>().horizontalFit = FitMode::PreferredSize;
  Canvas::ForceUpdateCanvases(e);
  EXPECT_NEAR(group->ScreenRect().Width(), 20 + 320, 1e-3f);
  row->reverseArrangement = true;
  ExpectFloats(Lefts(), {240, 130, 20}, "reversed");
}

}  // namespace
