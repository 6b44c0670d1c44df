// Real pixels through the platform's offscreen driver: clear colour, lit and unlit colours,
// blending, text, the sun's shadow, and screenshots as PNG files. A machine that cannot make
// a GL ES 3.0 context skips these with the reason; everything else runs on the null renderer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "render_test_support.h"

using namespace rendertest;
namespace fs = std::filesystem;

namespace {

// Three steps of an 8-bit channel, which leaves room for rounding in the shader and in the stored
// pixel.
constexpr float kTolerance = 3.0f / 255.0f;

// Alpha is not compared; `what` says in a failure which spot was being looked at.
void ExpectColor(const Color& got, const Color& want, const char* what, float tol = kTolerance) {
  EXPECT_NEAR(got.r, want.r, tol) << what;
  EXPECT_NEAR(got.g, want.g, tol) << what;
  EXPECT_NEAR(got.b, want.b, tol) << what;
}

// Gives each test its own engine and a 96 x 64 offscreen picture. A skip in SetUp keeps the test
// body from running, so the bodies can take a working context for granted.
class Offscreen : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    RendererConfig config;
    config.backend = Backend::Offscreen;
    config.width = 96;
    config.height = 64;
    if (!_renderer.Start(config, &error)) {
      GTEST_SKIP() << "No GL ES 3.0 context can be made on this machine (" << error
                   << "); the offscreen drawing tests need one.";
    }
  }

  // The picture pixel (row 0 at the top) that shows `world`.
  Color PixelAt(const Image& img, const Vec3& world) {
    // Projects through the main camera, so a test must have added one before it asks for a pixel.
    const Camera* cam = Camera::Main(_engine);
    Vec3 s = cam->View().WorldToScreenPoint(world, _renderer.ScreenSize());
    int x = static_cast<int>(s.x);
    // Screen points count y upwards and image rows count down: in a picture 64 high, screen y 0 is
    // row 63.
    int y = img.height - 1 - static_cast<int>(s.y);
    return img.Pixel(x, y);
  }

  // Draws exactly one frame and reads it back, so the scene must be complete before the call.
  Image Shoot() {
    _engine.Frame();
    Image img;
    std::string error;
    EXPECT_TRUE(_renderer.ReadPixels(img, &error)) << error;
    return img;
  }

  // Declared ahead of _renderer, which is initialised from it.
  Engine _engine;
  Renderer& _renderer = _engine.Service<Renderer>();
};

TEST_F(Offscreen, ColoursOnScreenAreTheOnesTheMaterialsAndLightsAskFor) {
  Camera& cam = AddCamera(_engine, {0, 0, -5}, {0, 0, 0});
  cam.clearColor = Color(0.1f, 0.2f, 0.3f, 1);
  Light& sun = AddSun(_engine, {0, 0, 0});  // shining along +Z, onto the faces we see
  // Without shadows the lit face gets the sun's full share, and the expected colour can be worked
  // out by ShadeColor alone.
  sun.shadows = false;
  GameObject& settings = _engine.CreateObject("Settings");
  const Color ambient(0.2f, 0.2f, 0.2f, 1);
  settings.AddComponent<RenderSettings>().ambientColor = ambient;

  MeshRenderer& lit = AddMesh(_engine, "Lit", "Box", {0, 0, 0}, {0.6f, 0.3f, 0.1f, 1});
  MeshRenderer& grey = AddMesh(_engine, "Grey", "Sphere", {1.6f, 0, 0}, {0.9f, 0.2f, 0.1f, 1});
  grey.material.unlit = true;
  grey.material.greyscale = true;
  GameObject& glass = _engine.CreateObject("Glass");
  glass.transform().SetPosition({-1.6f, 0, -1});
  SpriteRenderer& sprite = glass.AddComponent<SpriteRenderer>();
  sprite.color = Color(1, 0, 0, 0.5f);

  Image img = Shoot();
  ASSERT_EQ(img.width, 96);
  ASSERT_EQ(img.height, 64);
  // One call each for the box, the sphere and the sprite.
  EXPECT_EQ(_renderer.LastStats().drawCalls, 3);
  ExpectColor(img.Pixel(1, 1), cam.clearColor, "clear colour in the corner");
  // The face points along -Z, straight against the light, so the sun counts in full: 1.0. The
  // unlit sphere below is given 0.
  ExpectColor(PixelAt(img, {0, 0, -0.5f}), ShadeColor(lit.material, ambient, sun.color, 1.0f),
              "lit face turned to the sun");
  ExpectColor(PixelAt(img, {1.6f, 0, -0.5f}), ShadeColor(grey.material, ambient, sun.color, 0),
              "unlit greyscale sphere");
  const Color& clear = cam.clearColor;
  // Half red over the clear colour (0.1, 0.2, 0.3) gives 0.5 + 0.05 = 0.55 red, 0.1 green and 0.15
  // blue.
  ExpectColor(PixelAt(img, {-1.6f, 0, -1}),
              Color(0.5f + 0.5f * clear.r, 0.5f * clear.g, 0.5f * clear.b, 1),
              "half see-through sprite over the clear colour", 4.0f / 255.0f);
}

TEST_F(Offscreen, TheSunsShadowDarkensTheFloorUnderABox) {
  // From here the line of sight to the origin passes under the box: it reaches the box's near
  // side, z = -0.6, at height 0.6, while the box's underside is at 0.9. The shaded spot is
  // therefore in view.
  AddCamera(_engine, {0, 6, -6}, {0, 0, 0});
  Light& sun = AddSun(_engine, {90, 0, 0});  // straight down
  sun.shadowStrength = 0.7f;
  GameObject& settings = _engine.CreateObject("Settings");
  const Color ambient(0.25f, 0.25f, 0.25f, 1);
  settings.AddComponent<RenderSettings>().ambientColor = ambient;
  MeshRenderer& floor = AddMesh(_engine, "Floor", "Box", {0, -0.1f, 0}, {0.8f, 0.8f, 0.8f, 1});
  // A slab 0.2 thick centred at y = -0.1 has its top at y = 0, the height of the floor points
  // sampled below.
  floor.transform().SetLocalScale({10, 0.2f, 10});
  AddMesh(_engine, "Box", "Box", {0, 1.5f, 0}, {0.2f, 0.4f, 0.9f, 1})
      .transform()
      .SetLocalScale({1.2f, 1.2f, 1.2f});

  Image img = Shoot();
  EXPECT_GT(_renderer.LastStats().shadowDrawCalls, 0);
  Color sunny = ShadeColor(floor.material, ambient, sun.color, 1.0f);
  // A shadow strength of 0.7 leaves 0.3 of the sun. Only the sun's colour is scaled; the ambient
  // part reaches the shaded floor in full.
  Color shaded = ShadeColor(
      floor.material, ambient,
      Color(1 - sun.shadowStrength, 1 - sun.shadowStrength, 1 - sun.shadowStrength, 1), 1.0f);
  // The light falls straight down, so the shadow of a box 1.2 wide reaches 0.6 from the middle.
  // 2.5 is well out in the sun.
  ExpectColor(PixelAt(img, {2.5f, 0, 0}), sunny, "floor in the sun");
  ExpectColor(PixelAt(img, {0, 0, 0}), shaded, "floor under the box", 6.0f / 255.0f);
}

TEST_F(Offscreen, TextAndParticlesPutTheirColourOnScreen) {
  Camera& cam = AddCamera(_engine, {0, 0, -4}, {0, 0, 0});
  cam.clearColor = Color(0, 0, 0, 1);
  GameObject& gate = _engine.CreateObject("Gate");
  TextMesh& label = gate.AddComponent<TextMesh>();
  label.text = "x3";
  label.size = 1.5f;
  label.color = Color(0, 1, 0, 1);
  GameObject& fx = _engine.CreateObject("Sparks");
  fx.transform().SetPosition({0, -1.6f, 0});
  ParticleSystem& sparks = fx.AddComponent<ParticleSystem>();
  // With no gravity and no speed the particle stays at its emitter, below the label. The paired
  // values are ranges, and equal ends leave nothing to chance.
  sparks.gravity = Vec3(0);
  sparks.startSpeed = {0, 0};
  sparks.startSize = {0.8f, 0.8f};
  // The same colour at both ends of its life, so the particle's age in the captured frame does not
  // matter.
  sparks.startColor = sparks.endColor = Color(1, 0, 0, 1);
  sparks.burstCount = 1;

  Image img = Shoot();
  // Counts over the whole picture, so the test does not depend on where the glyphs or the dot land
  // to the pixel. The red limit is the looser one because the dot fades towards its rim.
  int green = 0, red = 0;
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      Color c = img.Pixel(x, y);
      if (c.g > 0.6f && c.r < 0.2f) ++green;
      if (c.r > 0.5f && c.g < 0.2f) ++red;
    }
  }
  EXPECT_GT(green, 20);  // the strokes of "x3"
  EXPECT_GT(red, 10);    // the soft dot
}

TEST_F(Offscreen, AScreenshotIsThePictureOnScreenAsAPng) {
  Camera& cam = AddCamera(_engine, {0, 0, -5}, {0, 0, 0});
  // Three different channel values, so a swap of red and blue on the way to the file would show.
  cam.clearColor = Color(1, 0.5f, 0, 1);
  Image img = Shoot();
  // The process id keeps runs at the same time apart. The folders do not exist yet, so saving has
  // to create them.
  fs::path file =
      fs::temp_directory_path() / ("dusk_shot_" + std::to_string(::getpid()) + "/nested/shot.png");
  std::string error;
  ASSERT_TRUE(SaveScreenshot(_engine, file.string(), &error)) << error;
  Image back;
  ASSERT_TRUE(LoadImageFile(file.string(), back, &error)) << error;
  EXPECT_EQ(back.width, img.width);
  EXPECT_EQ(back.height, img.height);
  // PNG is lossless, so the bytes must match exactly and not just within a tolerance.
  EXPECT_EQ(back.rgba, img.rgba);
  ExpectColor(back.Pixel(40, 30), cam.clearColor, "clear colour");
  // Two steps up from the file is the folder named after the process id, so the whole tree goes.
  fs::remove_all(file.parent_path().parent_path());
}

TEST(WindowRenderer, AWindowOnADisplayShowsWhatTheOffscreenDriverDraws) {
  Engine engine;
  Renderer& renderer = engine.Service<Renderer>();
  RendererConfig config;
  config.backend = Backend::Window;
  config.width = 90;
  config.height = 160;
  // Without vsync the frames do not wait for the display's refresh.
  config.vsync = false;
  std::string error;
  // With DISPLAY unset the renderer is not started at all. `error` is then still empty, which is
  // why the message adds its colon only when there is a reason to follow.
  if (!getenv("DISPLAY") || !renderer.Start(config, &error)) {
    GTEST_SKIP() << "no display to open a window on here" << (error.empty() ? "" : ": ") << error;
  }
  ASSERT_NE(renderer.GetWindow(), nullptr);
  EXPECT_FALSE(renderer.GetWindow()->IsOffscreen());
  Camera& cam = AddCamera(engine, {0, 0, -5}, {0, 0, 0});
  cam.clearColor = Color(0.1f, 0.6f, 0.2f, 1);
  MeshRenderer& box = AddMesh(engine, "Box", "Box", {0, 0, 0}, {0.5f, 0.5f, 0.9f, 1});
  box.material.unlit = true;
  engine.RunFrames(3);
  Image img;
  ASSERT_TRUE(renderer.ReadPixels(img, &error)) << error;
  EXPECT_EQ(Vec2(img.width, img.height), renderer.ScreenSize());
  ExpectColor(img.Pixel(2, 2), cam.clearColor, "clear colour");
  ExpectColor(img.Pixel(img.width / 2, img.height / 2), box.material.baseColor, "unlit box");
}

TEST(WindowRenderer, AWideWindowDrawsTheGameInItsMiddleAtTheWidestAspect) {
  Engine engine;
  Renderer& renderer = engine.Service<Renderer>();
  RendererConfig config;
  config.backend = Backend::Window;
  config.width = 320;
  config.height = 160;
  config.vsync = false;
  std::string error;
  if (!getenv("DISPLAY") || !renderer.Start(config, &error)) {
    GTEST_SKIP() << "no display to open a window on here" << (error.empty() ? "" : ": ") << error;
  }
  // Read from the window itself, since a desktop may give it another size than the 320 x 160 asked
  // for.
  const PixelSize window = renderer.GetWindow()->DrawableSize();
  const PixelRect area = renderer.ScreenArea();
  EXPECT_EQ(area, GameArea(window, config.widestAspect));
  EXPECT_LT(area.width, window.width) << "a landscape window gets bars";
  EXPECT_EQ(renderer.ScreenSize(), Vec2(area.width, area.height))
      << "cameras and the interface see the game's area, not the window";
  AddCamera(engine, {0, 0, -5}, {0, 0, 0});
  MeshRenderer& box = AddMesh(engine, "Box", "Box", {0, 0, 0}, {0.5f, 0.5f, 0.9f, 1});
  box.material.unlit = true;
  engine.RunFrames(2);
  Image img;
  ASSERT_TRUE(renderer.ReadPixels(img, &error)) << error;
  // Reading back returns the game's area without the bars, so the middle of the picture is the
  // middle of the game.
  EXPECT_EQ(img.width, area.width);
  ExpectColor(img.Pixel(img.width / 2, img.height / 2), box.material.baseColor, "unlit box");
}

TEST(OffscreenStart, AWindowWithoutADisplayFailsCleanlyAndLeavesTheNullRenderer) {
  // Without any display variable a window cannot open (unless the machine offers a console
  // driver, in which case there is nothing to check).
  std::string display = getenv("DISPLAY") ? getenv("DISPLAY") : "";
  // Both values are copied into strings before anything is unset, because the pointer from getenv
  // need not stay valid once the environment changes.
  std::string wayland = getenv("WAYLAND_DISPLAY") ? getenv("WAYLAND_DISPLAY") : "";
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  Engine engine;
  Renderer& renderer = engine.Service<Renderer>();
  RendererConfig config;
  config.backend = Backend::Window;
  std::string error;
  bool started = renderer.Start(config, &error);
  // Restored before the first line that can leave the test, so later tests in this process see
  // their display again. A variable that was not set stays unset.
  if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
  if (!wayland.empty()) setenv("WAYLAND_DISPLAY", wayland.c_str(), 1);
  if (started) GTEST_SKIP() << "this machine opened a window without a display";
  EXPECT_FALSE(error.empty());
  // A failed start must leave a usable renderer behind, and the two frames below have to be
  // counted by it.
  EXPECT_EQ(renderer.CurrentBackend(), Backend::Null);
  engine.RunFrames(2);  // and the frames go on
  EXPECT_EQ(renderer.FramesRendered(), 2);
}

TEST(Png, PicturesSurviveAWriteAndARead) {
  // Unequal sides with marks in opposite corners show up a flip or swapped axes; the half-clear
  // pixel covers the alpha channel.
  Image img = Image::Filled(5, 3, Color(0, 0, 1, 1));
  img.SetPixel(0, 0, Color(1, 0, 0, 1));
  img.SetPixel(4, 2, Color(0, 1, 0, 0.5f));
  fs::path file = fs::temp_directory_path() / ("dusk_png_" + std::to_string(::getpid()) + ".png");
  std::string error;
  ASSERT_TRUE(WritePng(file.string(), img, &error)) << error;
  Image back;
  ASSERT_TRUE(LoadImageFile(file.string(), back, &error)) << error;
  EXPECT_EQ(back.rgba, img.rgba);
  fs::remove(file);

  // Nothing can be created under /proc, so this write fails whatever rights the test runs with.
  EXPECT_FALSE(WritePng("/proc/no/such/place.png", img, &error));
  EXPECT_NE(error.find("/proc/no/such/place.png"), std::string::npos);
  // An empty picture is refused. The load after it must fail too, which also shows that the
  // refused write left no file at the path removed above.
  EXPECT_FALSE(WritePng(file.string(), Image(), &error));
  EXPECT_FALSE(LoadImageFile(file.string(), back, &error));  // gone
  EXPECT_NE(error.find(file.string()), std::string::npos);
}

}  // namespace
