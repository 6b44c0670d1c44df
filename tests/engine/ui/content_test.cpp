// Screens as content: every interface component is known to the registry by name and reads
// its serialised fields; and what the draw list makes of a small authored screen.
#include <gtest/gtest.h>

#include "engine/resources/component_registry.h"
#include "engine/resources/template.h"
#include "engine/ui/ui_components.h"
#include "ui_test_support.h"

using namespace uitest;

namespace {

// References go by "id", not "name": the scroller's "strip" finds the child called "Strip". Some
// objects, such as HouseName and Reset, list no RectTransform, which the test relies on.
const char* kScreen = R"({
  "name": "TopUI",
  "components": [
    {"type": "Canvas", "fields": {"scaleMode": "ScaleWithScreenSize",
                                  "referenceResolution": [1080, 1920], "sortingOrder": 3}},
    {"type": "CanvasGroup", "fields": {"alpha": 0.5, "interactable": false}}
  ],
  "children": [
    {"name": "Bar", "components": [
      {"type": "RectTransform", "fields": {"anchorMin": [0, 1], "anchorMax": [1, 1],
                                           "pivot": [0.5, 1], "sizeDelta": [0, 200]}},
      {"type": "Image", "fields": {"color": "#336699", "cornerRadius": 24, "type": "Filled",
                                   "fillMethod": "Horizontal", "fillAmount": 0.25}},
      {"type": "HorizontalLayoutGroup", "fields": {"spacing": 12, "childAlignment": "MiddleCenter",
                                                   "childControlWidth": true,
                                                   "padding": {"left": 8}}}
    ], "children": [
      {"name": "HouseName", "components": [
        {"type": "Text", "fields": {"term": "Stage/UI/houseName", "fontSize": 48,
                                    "parameters": [{"name": "house_id", "value": "7"}],
                                    "alignment": "MiddleLeft"}}
      ]},
      {"name": "Reset", "id": "reset", "components": [
        {"type": "Image", "fields": {"sprite": "UI/reset"}},
        {"type": "Button", "fields": {"pressedColor": [0.5, 0.5, 0.5, 1]}},
        {"type": "LayoutElement", "fields": {"preferredWidth": 90}}
      ]}
    ]},
    {"name": "Pages", "components": [
      {"type": "RectMask"},
      {"type": "SnapScroller", "fields": {"content": {"ref": "strip"}, "pageWidth": 640,
                                          "snapEase": "OutBack"}}
    ], "children": [{"name": "Strip", "id": "strip"}]}
  ]
})";

TEST(ContentTest, AnAuthoredScreenInstantiatesWithItsFields) {
  // Has to come before the template is instantiated, because the "type" names in the JSON are
  // looked up in this registry.
  RegisterUiComponents(ComponentRegistry::Global());
  for (const char* name :
       {"RectTransform", "Canvas", "GraphicRaycaster", "CanvasGroup", "RectMask", "Image", "Text",
        "Button", "HorizontalLayoutGroup", "VerticalLayoutGroup", "LayoutElement",
        "ContentSizeFitter", "SnapScroller"})
    EXPECT_NE(ComponentRegistry::Global().Find(name), nullptr) << name;

  Engine e;
  // Exactly half the canvas's reference of 1080 x 1920 on both axes, so the scale factor is 0.5
  // however the two axes are weighed.
  UiSystem::Of(e).SetScreenSize({540, 960});
  // Malformed JSON makes parse() throw, which fails the test here, before anything is built.
  Template t(nlohmann::json::parse(kScreen), "test screen");
  ContentReport report;
  GameObject* root = Instantiate(t, nullptr, &report);
  // An ASSERT, since the lines below use `root` without checking it again.
  ASSERT_NE(root, nullptr);
  EXPECT_TRUE(report.Ok()) << (report.errors.empty() ? "" : report.errors[0]);
  // Warnings fail the test as well as errors, and the first one is printed to show where to look.
  EXPECT_TRUE(report.warnings.empty()) << (report.warnings.empty() ? "" : report.warnings[0]);

  Canvas* canvas = root->GetComponent<Canvas>();
  ASSERT_NE(canvas, nullptr);
  EXPECT_EQ(canvas->scaleMode, ScaleMode::ScaleWithScreenSize);
  EXPECT_EQ(canvas->sortingOrder, 3);
  GameObject* bar = &root->transform().Find("Bar")->gameObject();
  Image* barImage = bar->GetComponent<Image>();
  EXPECT_EQ(barImage->type, ImageType::Filled);
  EXPECT_FLOAT_EQ(barImage->fillAmount, 0.25f);
  EXPECT_EQ(barImage->cornerRadius, 24);
  EXPECT_EQ(bar->GetComponent<HorizontalLayoutGroup>()->childAlignment, Alignment::MiddleCenter);
  EXPECT_EQ(bar->GetComponent<HorizontalLayoutGroup>()->padding.left, 8);
  Text* name = root->transform().Find("Bar/HouseName")->gameObject().GetComponent<Text>();
  ASSERT_NE(name, nullptr);
  // The 7 comes from the authored house_id parameter, so this covers the term and its parameter
  // together.
  EXPECT_EQ(name->DisplayedText(), "HOUSE 7");
  // Every element got a RectTransform, authored or not.
  EXPECT_NE(FindRectTransform(name->gameObject()), nullptr);
  GameObject& pages = root->transform().Find("Pages")->gameObject();
  SnapScroller* scroller = pages.GetComponent<SnapScroller>();
  // Shows that the reference was resolved to the object itself, although Strip is a child of the
  // one that refers to it.
  EXPECT_EQ(scroller->content.Get(), &root->transform().Find("Pages/Strip")->gameObject());
  EXPECT_EQ(scroller->snapEase, Ease::OutBack);
  EXPECT_EQ(scroller->PageWidth(), 640);

  // On a phone half the reference size: the bar spans the top, 200 units = 100 pixels high.
  e.Frame();
  const RectTransform& barRect = *FindRectTransform(*bar);
  // Anchors from 0 to 1 with no extra width span the full 540. The y axis points up, so the top
  // 100 pixels are 860 to 960.
  EXPECT_EQ(barRect.ScreenRect(), (UiRect{{0, 860}, {540, 960}}));
  const UiDrawList& list = UiSystem::Of(e).DrawList();
  ASSERT_EQ(list.canvases.size(), 1u);
  EXPECT_EQ(list.canvases[0].scaleFactor, 0.5f);
  ASSERT_GE(list.Size(), 3u);
  // The bar's own image is drawn before its children, which puts it first in the list.
  const UiDrawItem& barItem = list.items[0];
  EXPECT_EQ(barItem.object, bar);
  EXPECT_NEAR(barItem.rect.Width(), 540 * 0.25f, 1e-3f);  // filled a quarter, from the left
  // The texture is cut along with the rectangle; otherwise the whole image would be squeezed into
  // a quarter of the width.
  EXPECT_NEAR(barItem.uvMax.x, 0.25f, 1e-6f);
  // 24 units at a scale of 0.5.
  EXPECT_NEAR(barItem.cornerRadius, 12, 1e-4f);
  EXPECT_NEAR(barItem.color.a, 0.5f, 1e-6f);  // the group's alpha
  // The reset button: not interactable under the group, so drawn with the disabled tint.
  const UiDrawItem& reset = list.items.back();
  EXPECT_EQ(reset.texture, "UI/reset");
  // The group's 0.5 times the alpha of the disabled tint, also 0.5.
  EXPECT_NEAR(reset.color.a, 0.5f * 0.5f, 1e-6f);
  // The screen sets just the pressed colour, so this is the button's default disabled tint.
  EXPECT_NEAR(reset.color.r, 0.78f, 1e-6f);
  // The layout group controls its children's widths, so the preferred 90 takes effect, scaled by
  // 0.5.
  EXPECT_EQ(reset.rect.Width(), 45);  // its preferred 90 units
}

}  // namespace
