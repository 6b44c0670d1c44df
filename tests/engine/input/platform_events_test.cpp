// The platform's own events, as the window would deliver them, turned into the pointer
// stream and key state: mouse buttons, fingers, the back key, closing and resizing. Runs on
// the offscreen video driver; skipped where not even that can be had.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "engine/input/input.h"
#include "engine/render/window.h"
#include "input_test_support.h"

using namespace engine;
using namespace engine::input;

namespace {

class PlatformEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    render::WindowConfig config;
    config.offscreen = true;
    config.width = 200;
    config.height = 400;
    std::string error;
    if (!_window.Open(config, &error))
      GTEST_SKIP() << "no offscreen video driver with GL ES here: " << error;
    SDL_Window* w = SDL_GL_GetCurrentWindow();
    ASSERT_NE(w, nullptr);
    _windowId = SDL_GetWindowID(w);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }

  void PushMouseButton(bool down, Uint8 button, int x, int y) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = _windowId;
    e.button.which = 0;
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
  }
  void PushMotion(int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = _windowId;
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
    SDL_PushEvent(&e);
  }
  void PushFinger(Uint32 type, SDL_FingerID finger, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.windowID = _windowId;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x;
    e.tfinger.y = y;
    SDL_PushEvent(&e);
  }
  void PushKey(bool down, SDL_Scancode code, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = _windowId;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = code;
    SDL_PushEvent(&e);
  }

  render::Window _window;
  Uint32 _windowId = 0;
  Engine _engine;
  Input& _input = _engine.Service<Input>();
};

TEST_F(PlatformEvents, MouseButtonsBecomePointersCountedFromTheBottom) {
  PushMotion(10, 10);  // no button held: the mouse moves, no pointer does
  PushMouseButton(true, SDL_BUTTON_LEFT, 20, 30);
  PushMotion(25, 35);
  PushMouseButton(true, SDL_BUTTON_RIGHT, 25, 35);
  PushMouseButton(false, SDL_BUTTON_LEFT, 26, 36);
  PushMotion(40, 50, SDL_TOUCH_MOUSEID);  // a touch's imitation mouse is not a second pointer
  _input.Poll();

  const float h = 400;  // the offscreen window's drawable height
  const std::vector<PointerEvent> expected = {
      {PointerKind::Down, kMouseLeft, {20, h - 30}},
      {PointerKind::Move, kMouseLeft, {25, h - 35}},
      {PointerKind::Down, kMouseRight, {25, h - 35}},
      {PointerKind::Up, kMouseLeft, {26, h - 36}},
  };
  EXPECT_EQ(_input.TakePointerEvents(), expected);
  EXPECT_TRUE(_input.IsPointerDown(kMouseRight));
  EXPECT_EQ(_input.MousePosition(), Vec2(26, h - 36));
}

TEST_F(PlatformEvents, PointersCountFromTheCornerOfTheGamesPicture) {
  // The picture is 100 wide in the middle of the 200-wide window, bars either side.
  _input.SetScreenArea(50, 0, 100, 400);
  EXPECT_EQ(_input.Screen(), (ScreenSize{100, 400}));
  PushMouseButton(true, SDL_BUTTON_LEFT, 60, 100);
  PushMouseButton(false, SDL_BUTTON_LEFT, 20, 100);  // over the left bar
  PushFinger(SDL_FINGERDOWN, 9, 0.75f, 0.5f);
  _input.Poll();
  const std::vector<PointerEvent> expected = {
      {PointerKind::Down, kMouseLeft, {10, 300}},
      {PointerKind::Up, kMouseLeft, {-30, 300}},
      {PointerKind::Down, 0, {100, 200}},
  };
  EXPECT_EQ(_input.TakePointerEvents(), expected);
}

TEST_F(PlatformEvents, EachFingerGetsTheSmallestFreeNumber) {
  PushFinger(SDL_FINGERDOWN, 501, 0.25f, 0.5f);
  PushFinger(SDL_FINGERDOWN, 777, 0.5f, 0.25f);
  PushFinger(SDL_FINGERMOTION, 501, 0.375f, 0.5f);
  PushFinger(SDL_FINGERUP, 501, 0.375f, 0.5f);
  PushFinger(SDL_FINGERDOWN, 900, 0.75f, 0.75f);    // takes the number the first one left
  PushFinger(SDL_FINGERMOTION, 12345, 0.1f, 0.1f);  // a finger never seen going down
  _input.Poll();
  const std::vector<PointerEvent> expected = {
      {PointerKind::Down, 0, {50, 200}},  {PointerKind::Down, 1, {100, 300}},
      {PointerKind::Move, 0, {75, 200}},  {PointerKind::Up, 0, {75, 200}},
      {PointerKind::Down, 0, {150, 100}},
  };
  EXPECT_EQ(_input.TakePointerEvents(), expected);
  EXPECT_EQ(_input.PointersDown(), (std::vector<int>{1, 0}));
}

TEST_F(PlatformEvents, KeysTheBackKeyAndTheWindowsRequests) {
  int backs = 0;
  auto sub = _input.BackKeyPressed().Subscribe([&](rx::Unit) { ++backs; });
  PushKey(true, SDL_SCANCODE_ESCAPE);
  PushKey(true, SDL_SCANCODE_ESCAPE, true);  // held down: repeats are not presses
  PushKey(false, SDL_SCANCODE_ESCAPE);
  PushKey(true, SDL_SCANCODE_AC_BACK);
  PushKey(true, SDL_SCANCODE_A);
  _input.Poll();
  EXPECT_EQ(backs, 2);
  EXPECT_TRUE(_input.GetKeyDown(Key::A));
  EXPECT_TRUE(_input.GetKey(Key::Back));
  EXPECT_FALSE(_input.GetKey(Key::Escape));

  EXPECT_FALSE(_input.QuitRequested());
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  _input.Poll();
  EXPECT_TRUE(_input.QuitRequested());
}

TEST_F(PlatformEvents, TheEngineReadsThePlatformAtTheEndOfEveryFrame) {
  PushMouseButton(true, SDL_BUTTON_LEFT, 1, 1);
  EXPECT_TRUE(_input.PendingPointerEvents().empty());
  _engine.Frame();
  ASSERT_EQ(_input.PendingPointerEvents().size(), 1u);
  EXPECT_EQ(_input.PendingPointerEvents()[0].kind, PointerKind::Down);
}

}  // namespace
