// Placement: anchors, pivots, offsets and scales resolving to screen rectangles, on phones of
// different sizes, on overlay and camera canvases.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/camera.h"
#include "ui_test_support.h"

using namespace uitest;

namespace {

void ExpectRect(const UiRect& got, const UiRect& want, const std::string& what) {
  EXPECT_NEAR(got.min.x, want.min.x, 1e-3f) << what;
  EXPECT_NEAR(got.min.y, want.min.y, 1e-3f) << what;
  EXPECT_NEAR(got.max.x, want.max.x, 1e-3f) << what;
  EXPECT_NEAR(got.max.y, want.max.y, 1e-3f) << what;
}

// One layout authored for a 1080 x 1920 phone (scaled by width), laid out on a phone of
// half the size and on a taller one of the same width.
TEST(RectTransformTest, AnchorsAndPivotsResolveOnTwoScreens) {
  struct Screen {
    const char* name;
    Vec2 pixels;
    // Expected rectangles of the elements below, in pixels.
    UiRect centred, topLeft, inset, bottomBar, besideTopLeft, doubled, fillsDoubled;
  };
  const Screen screens[] = {
      {"540x960 (scale 0.5)",
       {540, 960},
       {{220, 455}, {320, 505}},
       {{10, 920}, {60, 945}},
       {{10, 10}, {530, 950}},
       {{0, 5}, {540, 65}},
       {{65, 927.5f}, {85, 937.5f}},
       {{270, 480}, {370, 580}},
       {{270, 480}, {370, 580}}},
      {"1080x2340 (scale 1, taller)",
       {1080, 2340},
       {{440, 1120}, {640, 1220}},
       {{20, 2260}, {120, 2310}},
       {{20, 20}, {1060, 2320}},
       {{0, 10}, {1080, 130}},
       {{130, 2275}, {170, 2295}},
       {{540, 1170}, {740, 1370}},
       {{540, 1170}, {740, 1370}}},
  };
  for (const Screen& s : screens) {
    Engine e;
    Canvas& canvas = MakeCanvas(e, s.pixels);
    canvas.scaleMode = ScaleMode::ScaleWithScreenSize;
    canvas.referenceResolution = {1080, 1920};
    canvas.matchWidthOrHeight = 0;
    Transform& root = canvas.transform();
    RectTransform& centred = AddElement(root, "Centred", {.size = {200, 100}});
    RectTransform& topLeft =
        AddElement(root, "TopLeft", {{0, 1}, {0, 1}, {0, 1}, {20, -30}, {100, 50}});
    RectTransform& inset =
        AddElement(root, "Inset", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -40}});
    RectTransform& bar =
        AddElement(root, "BottomBar", {{0, 0}, {1, 0}, {0.5f, 0}, {0, 10}, {0, 120}});
    RectTransform& beside = AddElement(topLeft.transform(), "Beside",
                                       {{1, 0.5f}, {1, 0.5f}, {0, 0.5f}, {10, 0}, {40, 20}});
    RectTransform& doubled = AddElement(root, "Doubled", {.pivot = {0, 0}, .size = {100, 100}});
    doubled.transform().SetLocalScale({2, 2, 1});
    RectTransform& fills =
        AddElement(doubled.transform(), "Fills", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
    Canvas::ForceUpdateCanvases(e);

    ExpectRect(centred.ScreenRect(), s.centred, std::string(s.name) + " centred");
    ExpectRect(topLeft.ScreenRect(), s.topLeft, std::string(s.name) + " top left");
    ExpectRect(inset.ScreenRect(), s.inset, std::string(s.name) + " inset");
    ExpectRect(bar.ScreenRect(), s.bottomBar, std::string(s.name) + " bottom bar");
    ExpectRect(beside.ScreenRect(), s.besideTopLeft, std::string(s.name) + " beside");
    ExpectRect(doubled.ScreenRect(), s.doubled, std::string(s.name) + " doubled");
    ExpectRect(fills.ScreenRect(), s.fillsDoubled, std::string(s.name) + " fills doubled");
    // Sizes are in the element's own units, whatever the screen and the scale.
    EXPECT_EQ(centred.Size(), Vec2(200, 100)) << s.name;
    EXPECT_EQ(fills.Size(), Vec2(100, 100)) << s.name;
    EXPECT_EQ(inset.Size(), canvas.rectTransform().Size() - Vec2(40, 40)) << s.name;
  }
}

TEST(RectTransformTest, ScaleWithScreenSizeBlendsWidthAndHeightInLogSpace) {
  struct Case {
    Vec2 screen;
    float match;
    float scale;
  };
  const Case cases[] = {
      {{540, 960}, 0, 0.5f},
      {{540, 960}, 1, 0.5f},
      {{1080, 2340}, 0, 1},
      {{1080, 2340}, 1, 2340.0f / 1920.0f},
      // Twice the width at the reference height: halfway is the geometric mean, not 1.5.
      {{2160, 1920}, 0.5f, std::sqrt(2.0f)},
  };
  Engine e;
  Canvas& canvas = MakeCanvas(e, {1080, 1920});
  canvas.scaleMode = ScaleMode::ScaleWithScreenSize;
  for (const Case& c : cases) {
    canvas.matchWidthOrHeight = c.match;
    EXPECT_NEAR(canvas.ComputeScaleFactor(c.screen), c.scale, 1e-5f)
        << c.screen.x << "x" << c.screen.y << " match " << c.match;
  }
  canvas.scaleMode = ScaleMode::ConstantPixelSize;
  canvas.scaleFactor = 2;
  EXPECT_EQ(canvas.ComputeScaleFactor({100, 100}), 2);

  // Authored nonsense and a screen not open yet fall back to one pixel per unit rather than
  // making every rectangle infinite.
  canvas.scaleFactor = -1;
  EXPECT_EQ(canvas.ComputeScaleFactor({100, 100}), 1);
  canvas.scaleMode = ScaleMode::ScaleWithScreenSize;
  canvas.matchWidthOrHeight = std::nanf("");
  EXPECT_EQ(canvas.ComputeScaleFactor({540, 960}), 0.5f);
  canvas.matchWidthOrHeight = 0;
  EXPECT_EQ(canvas.ComputeScaleFactor({0, 0}), 1);
  canvas.referenceResolution = {0, 1920};
  EXPECT_EQ(canvas.ComputeScaleFactor({540, 960}), 1);
}

TEST(RectTransformTest, OffsetsMoveOneCornerAndKeepTheOther) {
  Engine e;
  Canvas& canvas = MakeCanvas(e, {1000, 1000});
  // A card area that spans its section minus a header of 100 and a footer of 50.
  RectTransform& area =
      AddElement(canvas.transform(), "Area", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
  area.SetOffsetMax({0, -100});
  area.SetOffsetMin({0, 50});
  Canvas::ForceUpdateCanvases(e);
  ExpectRect(area.ScreenRect(), {{0, 50}, {1000, 900}}, "area");
  EXPECT_EQ(area.OffsetMin(), Vec2(0, 50));
  EXPECT_EQ(area.OffsetMax(), Vec2(0, -100));
}

TEST(RectTransformTest, PivotFollowsAScreenPointAndPointsComeBackToLocal) {
  Engine e;
  Canvas& canvas = MakeCanvas(e, {540, 960});
  canvas.scaleMode = ScaleMode::ScaleWithScreenSize;
  RectTransform& panel = AddElement(canvas.transform(), "Panel", {.size = {400, 400}});
  RectTransform& item =
      AddElement(panel.transform(), "DragItem", {{0, 1}, {0, 1}, {0.5f, 0.5f}, {0, 0}, {80, 80}});
  EXPECT_FALSE(item.SetPivotScreenPosition({100, 100}));  // not placed yet
  Canvas::ForceUpdateCanvases(e);
  ASSERT_TRUE(item.SetPivotScreenPosition({300, 400}));
  Canvas::ForceUpdateCanvases(e);
  EXPECT_NEAR(item.PivotScreenPosition().x, 300, 1e-3f);
  EXPECT_NEAR(item.PivotScreenPosition().y, 400, 1e-3f);
  Vec2 local;
  ASSERT_TRUE(panel.ScreenToLocal({270, 480}, local));  // the screen's centre
  EXPECT_NEAR(local.x, 0, 1e-3f);
  EXPECT_NEAR(local.y, 0, 1e-3f);
  EXPECT_EQ(item.GetCanvas(), &canvas);

  // Scaled to nothing (a badge hidden at scale 0): no way back, and no division by zero.
  panel.transform().SetLocalScale({0, 0, 1});
  Canvas::ForceUpdateCanvases(e);
  EXPECT_FALSE(panel.ScreenToLocal({270, 480}, local));
  EXPECT_FALSE(item.SetPivotScreenPosition({1, 1}));
  EXPECT_TRUE(item.ScreenRect().IsEmpty());
}

TEST(RectTransformTest, InactiveOrUncanvassedElementsAreNotResolved) {
  Engine e;
  Canvas& canvas = MakeCanvas(e, {500, 500});
  RectTransform& shown = AddElement(canvas.transform(), "Shown", {});
  RectTransform& hidden = AddElement(canvas.transform(), "Hidden", {});
  hidden.gameObject().SetActive(false);
  GameObject& loose = e.CreateObject("Loose");
  RectTransform& outside = loose.AddComponent<RectTransform>();
  Canvas::ForceUpdateCanvases(e);
  EXPECT_TRUE(shown.IsResolved());
  EXPECT_FALSE(hidden.IsResolved());
  EXPECT_FALSE(outside.IsResolved());
  EXPECT_EQ(outside.GetCanvas(), nullptr);

  // A disabled canvas takes its elements with it.
  canvas.SetEnabled(false);
  Canvas::ForceUpdateCanvases(e);
  EXPECT_FALSE(shown.IsResolved());
}

TEST(RectTransformTest, CameraCanvasCoversItsCamerasViewport) {
  Engine e;
  GameObject& camObj = e.CreateObject("Camera");
  render::Camera& cam = camObj.AddComponent<render::Camera>();
  cam.viewport = {0.5f, 0, 0.5f, 1};
  Canvas& canvas = MakeCanvas(e, {1000, 500});
  canvas.renderMode = RenderMode::ScreenSpaceCamera;
  canvas.planeDistance = 10;
  RectTransform& fill =
      AddElement(canvas.transform(), "Fill", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
  fill.gameObject().AddComponent<Image>();
  e.Frame();
  ExpectRect(fill.ScreenRect(), {{500, 0}, {1000, 500}}, "camera canvas");
  const UiDrawList& list = UiSystem::Of(e).DrawList();
  ASSERT_EQ(list.canvases.size(), 1u);
  EXPECT_TRUE(list.canvases[0].hasCamera);
  EXPECT_EQ(list.canvases[0].planeDistance, 10);
  EXPECT_EQ(list.canvases[0].mode, RenderMode::ScreenSpaceCamera);
  EXPECT_EQ(list.canvases[0].itemCount, 1u);
}

TEST(RectTransformTest, ScreenPointToRayGoesThroughTheScreenTheInterfaceCovers) {
  Engine e;
  UiSystem::Of(e).SetScreenSize({800, 600});
  GameObject& camObj = e.CreateObject("Camera");
  camObj.transform().SetPosition({0, 5, -10});
  render::Camera& cam = camObj.AddComponent<render::Camera>();
  const render::Ray centre = ScreenPointToRay(cam, {400, 300});
  EXPECT_NEAR(centre.direction.x, 0, 1e-5f);
  EXPECT_NEAR(centre.direction.y, 0, 1e-5f);
  EXPECT_NEAR(centre.direction.z, 1, 1e-5f);
  // A point in the right half looks right of the centre, as the camera sees it.
  const render::Ray right = ScreenPointToRay(cam, {700, 300});
  EXPECT_GT(right.direction.x, 0.1f);
  // And back: a point along the ray shows where the ray was cast from.
  const Vec3 back = WorldToScreenPoint(cam, right.GetPoint(25));
  EXPECT_NEAR(back.x, 700, 1e-2f);
  EXPECT_NEAR(back.y, 300, 1e-2f);
  const render::Ray same = cam.ScreenPointToRay({700, 300}, {800, 600});
  EXPECT_NEAR(glm::length(right.direction - same.direction), 0, 1e-6f);
}

}  // namespace
