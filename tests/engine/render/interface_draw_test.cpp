// The interface as the renderer gets it from the UI layer and draws it: overlay canvases
// over the world, camera canvases on their plane where nearer things cover them, rounded
// panels, pie fills, text and faded groups. The null renderer keeps what it was handed; the
// offscreen tests look at the pixels.
#include <gtest/gtest.h>

#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "render_test_support.h"

using namespace rendertest;
namespace ui = engine::ui;

namespace {

// The canvas keeps its default render mode. The tests that name one "Overlay" rely on that
// default, and camera canvases set ScreenSpaceCamera themselves.
ui::Canvas& AddCanvas(Engine& e, const std::string& name) {
  return e.CreateObject(name).AddComponent<ui::Canvas>();
}

// A constant-size element with its lower left corner at `min` in screen pixels.
GameObject& AddBox(ui::Canvas& canvas, const std::string& name, const Vec2& min,
                   const Vec2& size) {
  GameObject& obj = canvas.gameObject().GetEngine().CreateObject(name, &canvas.transform());
  ui::RectTransform& rt = obj.AddComponent<ui::RectTransform>();
  // With both anchors and the pivot on the lower left corner, anchoredPosition is that corner's
  // offset and sizeDelta the whole size. {10, 20} with {80, 40} therefore covers (10, 20) to (90,
  // 60).
  rt.anchorMin = rt.anchorMax = rt.pivot = Vec2(0, 0);
  rt.anchoredPosition = min;
  rt.sizeDelta = size;
  return obj;
}

// A radius of 0 asks for square corners. The image is returned so a test can go on to give it a
// sprite or a fill.
ui::Image& AddPanel(ui::Canvas& canvas, const std::string& name, const Vec2& min,
                    const Vec2& size, const Color& color, float radius = 0) {
  ui::Image& img = AddBox(canvas, name, min, size).AddComponent<ui::Image>();
  img.color = color;
  img.cornerRadius = radius;
  return img;
}

TEST(InterfaceHandOff, TheNullRendererKeepsEveryLayerAndItemInDrawingOrder) {
  Engine e;
  Renderer& renderer = e.Service<Renderer>();
  renderer.Start({.backend = Backend::Null, .width = 200, .height = 100});
  AddCamera(e, {0, 0, -5}, {0, 0, 0});
  ui::Canvas& world = AddCanvas(e, "WorldCanvas");
  world.renderMode = ui::RenderMode::ScreenSpaceCamera;
  world.planeDistance = 12;
  AddPanel(world, "Backdrop", {0, 0}, {200, 100}, Color(0.1f, 0.1f, 0.2f, 1));
  ui::Canvas& overlay = AddCanvas(e, "Overlay");
  // Panel and label share the same rectangle, so their order in the list decides which covers the
  // other. The panel is added first and is expected first.
  ui::Image& panel = AddPanel(overlay, "Panel", {10, 20}, {80, 40}, Color(1, 0, 0, 1), 8);
  panel.sprite = "ui/panel";
  ui::Text& label = AddBox(overlay, "Label", {10, 20}, {80, 40}).AddComponent<ui::Text>();
  label.text = "Wave 3";
  label.fontSize = 20;
  e.Frame();

  const ScreenDrawList& screen = renderer.LastFrame().screen;
  // An assertion, not an expectation: the lines below index both layers and must not run if one is
  // absent.
  ASSERT_EQ(screen.layers.size(), 2u);
  EXPECT_TRUE(screen.layers[0].onCameraPlane) << "camera canvases go under the overlays";
  EXPECT_FLOAT_EQ(screen.layers[0].planeDistance, 12);
  EXPECT_FALSE(screen.layers[1].onCameraPlane);
  ASSERT_EQ(screen.layers[1].itemCount, 2u);
  // A layer owns no items. It names a run in the list's shared `items` array by first index and
  // count.
  const ScreenItem& p = screen.items[screen.layers[1].firstItem];
  EXPECT_EQ(p.object, &panel.gameObject());
  EXPECT_EQ(p.kind, ScreenItemKind::Rect);
  EXPECT_EQ(p.min, Vec2(10, 20));
  EXPECT_EQ(p.max, Vec2(90, 60));
  EXPECT_FLOAT_EQ(p.cornerRadius, 8);
  EXPECT_EQ(screen.TexturePath(p), "ui/panel");
  const ScreenItem& t = screen.items[screen.layers[1].firstItem + 1];
  EXPECT_EQ(t.kind, ScreenItemKind::Glyphs);
  ASSERT_NE(t.font, nullptr);
  EXPECT_EQ(t.glyphCount, 5u) << "one quad per visible character of \"Wave 3\", none for the space";

  // The list is the renderer's own: it holds after the elements are gone, and the next frame
  // draws what is there then.
  e.Destroy(label.gameObject());
  e.Frame();
  EXPECT_EQ(renderer.LastFrame().screen.layers[1].itemCount, 1u);
  e.Destroy(overlay.gameObject());
  e.Destroy(world.gameObject());
  e.Frame();
  e.Frame();
  EXPECT_TRUE(renderer.LastFrame().screen.Empty()) << "no canvas left, nothing drawn";
}

// Draws into a 100 x 100 offscreen picture, so canvas pixels and image pixels match one to one
// apart from the flipped y axis.
class InterfacePixels : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    if (!_renderer.Start({.backend = Backend::Offscreen, .width = 100, .height = 100}, &error))
      GTEST_SKIP() << "No GL ES 3.0 context can be made on this machine (" << error << ")";
  }
  // Runs one whole frame, then reads it back, so everything to be seen must be set up before the
  // call. EXPECT is used because gtest's ASSERT macros cannot return from a function that gives
  // back a value.
  Image Shoot() {
    _engine.Frame();
    Image img;
    std::string error;
    EXPECT_TRUE(_renderer.ReadPixels(img, &error)) << error;
    return img;
  }
  // Pixel of screen point (x, y), y up as the interface counts.
  static Color At(const Image& img, int x, int y) { return img.Pixel(x, img.height - 1 - y); }

  // The engine must be declared before the reference below, whose initialiser asks it for the
  // renderer.
  Engine _engine;
  Renderer& _renderer = _engine.Service<Renderer>();
};

TEST_F(InterfacePixels, PanelsAreRoundedPiesAreCutAndGroupsFade) {
  // There is no camera in this test. The half-alpha check at the end counts on a black background.
  ui::Canvas& overlay = AddCanvas(_engine, "Overlay");
  // With radius 20 the corner's arc is centred on (20, 20). Pixel (1, 1) is about 27 away and
  // falls outside it, while (1, 25) lies on the straight stretch between y = 20 and y = 30.
  AddPanel(overlay, "Round", {0, 0}, {50, 50}, Color(1, 0, 0, 1), 20);
  ui::Image& pie = AddPanel(overlay, "Pie", {50, 0}, {50, 50}, Color(0, 1, 0, 1));
  pie.type = ui::ImageType::Filled;
  pie.fillMethod = ui::FillMethod::Radial360;
  pie.fillOrigin = 2;  // from the top, clockwise: a quarter is the upper right
  // A quarter of 360 degrees runs from twelve o'clock to three o'clock around the pie's centre
  // (75, 25). Of the three points checked below, only (90, 40) is in that wedge.
  pie.fillAmount = 0.25f;
  GameObject& faded = AddBox(overlay, "Faded", {0, 50}, {50, 50});
  // The image itself is opaque white, so any fading seen at (25, 75) comes from the group's alpha.
  faded.AddComponent<ui::CanvasGroup>().alpha = 0.5f;
  faded.AddComponent<ui::Image>().color = Color(1, 1, 1, 1);
  Image img = Shoot();

  EXPECT_GT(At(img, 25, 25).r, 0.95f) << "the panel's middle";
  EXPECT_LT(At(img, 1, 1).r, 0.1f) << "its corner is cut round";
  EXPECT_GT(At(img, 1, 25).r, 0.95f) << "its edge between the corners is straight";
  EXPECT_GT(At(img, 90, 40).g, 0.95f) << "the filled quarter";
  EXPECT_LT(At(img, 60, 40).g, 0.1f) << "the upper left quarter is not filled yet";
  EXPECT_LT(At(img, 90, 10).g, 0.1f) << "nor the lower right";
  const Color half = At(img, 25, 75);
  EXPECT_NEAR(half.r, 0.5f, 0.03f) << "white at half alpha over black";
}

TEST_F(InterfacePixels, ACameraCanvasHangsAtItsPlaneBehindNearerThingsAndUnderOverlays) {
  AddCamera(_engine, {0, 0, -10}, {0, 0, 0}).clearColor = Color(0, 0, 0, 1);
  MeshRenderer& box = AddMesh(_engine, "Near", "Box", {0, 0, 0}, Color(0, 0, 1, 1));
  // Unlit, so the box shows its plain blue without a light in the scene.
  box.material.unlit = true;
  box.transform().SetLocalScale({4, 4, 4});
  ui::Canvas& behind = AddCanvas(_engine, "Behind");
  behind.renderMode = ui::RenderMode::ScreenSpaceCamera;
  behind.planeDistance = 20;  // past the box, 10 in front of the camera
  // The sheet's size is still given in screen pixels although its plane is 20 units away: 100 x
  // 100 fills the picture, and even (5, 5) shows it.
  AddPanel(behind, "Sheet", {0, 0}, {100, 100}, Color(1, 1, 0, 1));
  ui::Canvas& overlay = AddCanvas(_engine, "Overlay");
  // Covers 45 to 55 on both axes. The box is therefore sampled at x = 38, clear of the badge, and
  // the badge at the centre, where the box lies behind it.
  AddPanel(overlay, "Badge", {45, 45}, {10, 10}, Color(1, 1, 1, 1));
  Image img = Shoot();

  const Color edge = At(img, 5, 5);
  EXPECT_GT(edge.r, 0.95f);
  EXPECT_GT(edge.g, 0.95f) << "the sheet shows where nothing is in front of it";
  const Color boxPixel = At(img, 38, 50);
  // The sheet is yellow with no blue and the box is blue with no red, so high blue with low red
  // can only be the box.
  EXPECT_GT(boxPixel.b, 0.95f) << "the box in front covers the sheet";
  EXPECT_LT(boxPixel.r, 0.05f);
  const Color badge = At(img, 50, 50);
  EXPECT_GT(badge.r + badge.g + badge.b, 2.85f) << "overlays cover the world";
}

TEST_F(InterfacePixels, TextIsDrawnInItsColour) {
  ui::Canvas& overlay = AddCanvas(_engine, "Overlay");
  ui::Text& t = AddBox(overlay, "Label", {0, 20}, {100, 60}).AddComponent<ui::Text>();
  t.text = "MMM";
  t.fontSize = 48;
  t.color = Color(0, 1, 0, 1);
  t.alignment = ui::Alignment::MiddleCenter;
  Image img = Shoot();
  int green = 0;
  // The rows scanned are the label's own, 20 to 80, which makes 6000 pixels. Edge pixels half
  // blended with black fail the 0.8 limit, so the count holds only solid strokes.
  for (int y = 20; y < 80; ++y)
    for (int x = 0; x < 100; ++x)
      if (At(img, x, y).g > 0.8f && At(img, x, y).r < 0.2f) ++green;
  EXPECT_GT(green, 300) << "the glyphs' strokes";
  EXPECT_LT(green, 4000) << "glyphs, not a filled box";
}

}  // namespace
