// Cameras: projection and rays through the screen, and the brain that glides from the
// deploying camera to the hunting camera.
#include <gtest/gtest.h>

#include "engine/render/render_world.h"

#include "render_test_support.h"

using namespace rendertest;

namespace {

void ExpectNear(const Vec3& a, const Vec3& b, float tol = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

TEST(CameraView, ScreenPointsAndRaysAgree) {
  CameraView v;
  v.position = {1, 2, -8};
  v.rotation = QuatFromEuler({20, 10, 0});
  const Vec2 screen(540, 960);

  // The middle of the screen looks straight ahead.
  Ray centre = v.ScreenPointToRay(screen * 0.5f, screen);
  ExpectNear(centre.direction, v.Forward());

  // A point in view maps to a pixel whose ray passes through it again.
  const Vec3 points[] = {{0, 0, 0}, {2, 1, 3}, {-1, 4, 10}};
  for (const Vec3& world : points) {
    Vec3 s = v.WorldToScreenPoint(world, screen);
    EXPECT_GT(s.z, 0.0f);
    Ray r = v.ScreenPointToRay(Vec2(s.x, s.y), screen);
    Vec3 toPoint = glm::normalize(world - r.origin);
    ExpectNear(toPoint, r.direction, 1e-3f);
  }

  // Screen y grows upwards: a point above the camera's axis lands in the upper half.
  CameraView level;
  Vec3 above = level.WorldToScreenPoint({0, 1, 10}, screen);
  EXPECT_GT(above.y, 480.0f);
  Vec3 right = level.WorldToScreenPoint({1, 0, 10}, screen);
  EXPECT_GT(right.x, 270.0f);
  EXPECT_LT(level.WorldToScreenPoint({0, 0, -5}, screen).z, 0.0f);  // behind
}

TEST(CameraView, AViewportRectangleNarrowsWhereTheCameraDraws) {
  CameraView v;
  v.viewport = {0, 0.1f, 1, 0.9f};  // a banner strip kept free at the bottom
  const Vec2 screen(100, 200);
  EXPECT_NEAR(v.Aspect(screen), 100.0f / 180.0f, 1e-6f);
  Vec3 centre = v.WorldToScreenPoint({0, 0, 10}, screen);
  EXPECT_NEAR(centre.x, 50, 1e-3f);
  EXPECT_NEAR(centre.y, 20 + 90, 1e-3f);
}

class Brain : public ::testing::Test {
 protected:
  Brain() {
    GameObject& camObj = _engine.CreateObject("MainCamera");
    _camera = &camObj.AddComponent<Camera>();
    _brain = &camObj.AddComponent<CameraBrain>();
    _brain->SetDefaultBlend(1.0f, Ease::Linear);
    _deploy = &AddVirtual("DeployCam", {0, 10, -10}, 40);
    _hunt = &AddVirtual("HuntingCam", {0, 4, -6}, 60);
    _hunt->gameObject().SetActive(false);
  }
  VirtualCamera& AddVirtual(const std::string& name, const Vec3& p, float fov) {
    GameObject& obj = _engine.CreateObject(name);
    obj.transform().SetPosition(p);
    obj.transform().LookAt({0, 0, 0});
    VirtualCamera& v = obj.AddComponent<VirtualCamera>();
    v.fieldOfView = fov;
    return v;
  }
  // As the house's camera controller does.
  void SwitchToHunting() {
    _deploy->gameObject().SetActive(false);
    _hunt->gameObject().SetActive(true);
  }
  Vec3 CameraPosition() const { return _camera->transform().Position(); }

  Engine _engine;  // headless: 60 frames a second on a virtual clock
  Camera* _camera;
  CameraBrain* _brain;
  VirtualCamera* _deploy;
  VirtualCamera* _hunt;
};

TEST_F(Brain, TheFirstLiveCameraIsCutTo) {
  _engine.Frame();
  EXPECT_EQ(_brain->LiveCamera(), _deploy);
  EXPECT_FALSE(_brain->IsBlending());
  ExpectNear(CameraPosition(), {0, 10, -10});
  EXPECT_FLOAT_EQ(_camera->fieldOfView, 40);
}

TEST_F(Brain, ASwitchGlidesOverTheBlendTime) {
  _engine.Frame();
  SwitchToHunting();
  struct Sample {
    int frames;  // after the switch
    float fraction;
  };
  // Linear ease: the pose is the fraction of the way at each point of the second.
  const Sample samples[] = {{15, 0.25f}, {15, 0.5f}, {15, 0.75f}};
  for (const Sample& s : samples) {
    _engine.RunFrames(s.frames);
    EXPECT_TRUE(_brain->IsBlending());
    EXPECT_NEAR(_brain->BlendFraction(), s.fraction, 1e-3f);
    ExpectNear(CameraPosition(), glm::mix(Vec3(0, 10, -10), Vec3(0, 4, -6), s.fraction), 1e-3f);
    EXPECT_NEAR(_camera->fieldOfView, 40 + 20 * s.fraction, 1e-2f);
  }
  _engine.RunFrames(15);
  EXPECT_FALSE(_brain->IsBlending());
  ExpectNear(CameraPosition(), {0, 4, -6});
  EXPECT_FLOAT_EQ(_camera->fieldOfView, 60);
  EXPECT_NEAR(glm::dot(_camera->transform().Forward(), _hunt->transform().Forward()), 1.0f, 1e-5f);
}

TEST_F(Brain, TheEaseShapesTheBlend) {
  _brain->SetDefaultBlend(1.0f, Ease::InOutSine);
  _engine.Frame();
  SwitchToHunting();
  _engine.RunFrames(15);
  float expected = Evaluate(Ease::InOutSine, 0.25f);
  ExpectNear(CameraPosition(), glm::mix(Vec3(0, 10, -10), Vec3(0, 4, -6), expected), 1e-3f);
}

TEST_F(Brain, SwitchingBackMidwayStartsFromWhereTheCameraIs) {
  _engine.Frame();
  SwitchToHunting();
  _engine.RunFrames(30);
  Vec3 midway = CameraPosition();
  _hunt->gameObject().SetActive(false);
  _deploy->gameObject().SetActive(true);
  _engine.Frame();
  // One frame into a fresh one-second blend from the midway pose: no jump.
  ExpectNear(CameraPosition(), glm::mix(midway, Vec3(0, 10, -10), 1.0f / 60.0f), 1e-3f);
  _engine.RunFrames(60);
  ExpectNear(CameraPosition(), {0, 10, -10});
}

TEST_F(Brain, ABlendOfZeroCutsAndTheHighestPriorityWins) {
  _brain->SetDefaultBlend(0);
  _engine.Frame();
  _hunt->gameObject().SetActive(true);  // both on: priority decides
  _hunt->priority = 20;
  _engine.Frame();
  EXPECT_EQ(_brain->LiveCamera(), _hunt);
  EXPECT_FALSE(_brain->IsBlending());
  ExpectNear(CameraPosition(), {0, 4, -6});
}

TEST_F(Brain, GameTimeScalesTheBlendUnlessToldOtherwise) {
  _engine.Frame();
  _engine.SetTimeScale(2);
  SwitchToHunting();
  _engine.RunFrames(15);
  EXPECT_NEAR(_brain->BlendFraction(), 0.5f, 1e-3f);

  _brain->ignoreTimeScale = true;
  _engine.RunFrames(15);  // a quarter of a real second more
  EXPECT_NEAR(_brain->BlendFraction(), 0.75f, 1e-3f);
}

TEST_F(Brain, WithNoLiveCameraTheCameraStaysPut) {
  _engine.Frame();
  _deploy->gameObject().SetActive(false);
  _engine.RunFrames(5);
  EXPECT_EQ(_brain->LiveCamera(), nullptr);
  ExpectNear(CameraPosition(), {0, 10, -10});
  _engine.Destroy(_hunt->gameObject());  // a destroyed camera is no candidate either
  _engine.RunFrames(2);
  EXPECT_EQ(CameraBrain::FindLive(_engine), nullptr);
}

TEST_F(Brain, AnImpulseShakesTheCameraAcrossItsViewAndDiesAway) {
  _engine.Frame();
  const Vec3 pose = CameraPosition();
  const Vec3 forward = _camera->transform().Forward();
  CameraImpulseSource& source =
      _deploy->gameObject().AddComponent<CameraImpulseSource>();
  source.amplitude = 0.5f;
  source.duration = 0.5f;
  source.GenerateImpulse();
  EXPECT_EQ(source.ImpulseCount(), 1);
  float largest = 0;
  for (int i = 0; i < 20; ++i) {
    _engine.Frame();
    const Vec3 offset = CameraPosition() - pose;
    EXPECT_NEAR(glm::dot(offset, forward), 0.0f, 1e-4f) << "across the view, never into it";
    largest = std::max(largest, glm::length(offset));
  }
  EXPECT_GT(largest, 0.1f);
  EXPECT_LE(largest, 0.5f * std::sqrt(2.0f) + 1e-4f);
  _engine.RunSeconds(0.5);
  ExpectNear(CameraPosition(), pose);
  EXPECT_TRUE(RenderWorld::Of(_engine).impulses.empty()) << "a finished shake is forgotten";
}

TEST(CameraShake, OffsetsSumTheRunningImpulsesAndWeakenToNothing) {
  std::vector<CameraImpulse> impulses = {{.startTime = 0, .amplitude = 1, .frequency = 10,
                                          .duration = 1, .phase = 0.3f},
                                         {.startTime = 0.5, .amplitude = 1, .frequency = 10,
                                          .duration = 1, .phase = 1.1f}};
  float early = 0, late = 0;
  for (int i = 0; i < 10; ++i) {
    std::vector<CameraImpulse> copy = impulses;
    early = std::max(early, glm::length(ShakeOffset(copy, 0.6 + 0.01 * i)));
    copy = impulses;
    late = std::max(late, glm::length(ShakeOffset(copy, 1.35 + 0.01 * i)));
  }
  EXPECT_GT(early, late) << "both impulses shake at first; later only a fading one";
  EXPECT_EQ(ShakeOffset(impulses, 1.2), ShakeOffset(impulses, 1.2)) << "the same moment, the same shake";
  EXPECT_EQ(impulses.size(), 1u) << "the first one is over at 1 s";
  EXPECT_EQ(ShakeOffset(impulses, 2.0), Vec2(0));
  EXPECT_TRUE(impulses.empty());
}

TEST(GameAreaTest, AWindowWiderThanTheGameGetsBarsAtTheSides) {
  struct Case {
    PixelSize window;
    float widest;
    PixelRect area;
  };
  const Case cases[] = {
      {{540, 960}, 0.75f, {0, 0, 540, 960}},      // a phone: all of it
      {{768, 1024}, 0.75f, {0, 0, 768, 1024}},    // a tablet upright: just fits
      {{1920, 1080}, 0.75f, {555, 0, 810, 1080}},  // a desktop in full screen
      {{1001, 1000}, 0.75f, {125, 0, 750, 1000}},  // an odd margin rounds down on the left
      {{1920, 1080}, 0, {0, 0, 1920, 1080}},       // no limit
      {{0, 0}, 0.75f, {0, 0, 1, 1}},               // a window not shown yet
  };
  for (const Case& c : cases)
    EXPECT_EQ(GameArea(c.window, c.widest), c.area)
        << c.window.width << "x" << c.window.height << " at " << c.widest;
}

TEST(CameraFit, ANarrowerScreenThanTheFramingSeesAsFarAcrossAndMoreAboveAndBelow) {
  CameraView view;
  view.position = {0, 0, -10};
  view.fieldOfView = 50;
  view.fitAspect = 9.0f / 16.0f;
  // On the screen it was framed for, and on wider ones, the field is as authored.
  EXPECT_FLOAT_EQ(view.VerticalFieldOfView(9.0f / 16.0f), 50);
  EXPECT_FLOAT_EQ(view.VerticalFieldOfView(16.0f / 9.0f), 50);
  // A point on the framed picture's right edge stays on the right edge of a taller phone.
  const float halfWidth = 10 * std::tan(25 * kDeg2Rad) * (9.0f / 16.0f);
  const Vec3 edge(halfWidth, 0, 0);
  EXPECT_NEAR(view.WorldToViewportPoint(edge, 9.0f / 16.0f).x, 1.0f, 1e-4f);
  const float tall = 9.0f / 19.5f;
  EXPECT_NEAR(view.WorldToViewportPoint(edge, tall).x, 1.0f, 1e-4f);
  EXPECT_GT(view.VerticalFieldOfView(tall), 50);
  const Vec3 top(0, 10 * std::tan(25 * kDeg2Rad), 0);
  EXPECT_LT(view.WorldToViewportPoint(top, tall).y, 0.99f) << "the framed top is now inside";
  // Without a framing, a taller phone loses the sides.
  view.fitAspect = 0;
  EXPECT_GT(view.WorldToViewportPoint(edge, tall).x, 1.1f);
}

TEST(CameraBlend, MixesPoseAndFieldOfViewAndTakesTheRestFromTheTarget) {
  CameraView a, b;
  a.position = {0, 0, 0};
  b.position = {10, 0, 0};
  a.rotation = QuatFromEuler({0, 0, 0});
  b.rotation = QuatFromEuler({0, 90, 0});
  a.fieldOfView = 30;
  b.fieldOfView = 90;
  b.clearColor = Color(1, 0, 0, 1);
  CameraView m = BlendViews(a, b, 0.5f);
  EXPECT_NEAR(m.position.x, 5, 1e-5f);
  EXPECT_NEAR(m.fieldOfView, 60, 1e-4f);
  EXPECT_NEAR(EulerFromQuat(m.rotation).y, 45, 1e-3f);
  EXPECT_EQ(m.clearColor, b.clearColor);
}

}  // namespace
