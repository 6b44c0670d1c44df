// The input layer as the interface code and the built-in player see it: one ordered queue of
// pointer events, pointer and key state, the back key, and the window's requests.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "input_test_support.h"

using namespace engine;
using namespace engine::input;

namespace {

// gtest builds this fixture anew for each test, so the queue, the pointer and key state and the
// count of dropped events start fresh. No window is opened here: events come in through the Inject
// calls, which take the place of the platform.
class InputTest : public ::testing::Test {
 protected:
  Engine _engine;
  // Bound from _engine, so it has to stay declared below it: members are initialised in the order
  // of their declaration.
  Input& _input = _engine.Service<Input>();
};

TEST_F(InputTest, InjectedEventsComeOutInTheOrderTheyWentIn) {
  // A two-finger gesture interleaved with the mouse.
  const std::vector<PointerEvent> events = {
      {PointerKind::Down, 0, {10, 20}},      {PointerKind::Down, 1, {200, 300}},
      {PointerKind::Move, 0, {12, 25}},      {PointerKind::Down, kMouseLeft, {5, 5}},
      {PointerKind::Move, 1, {210, 290}},    {PointerKind::Up, 0, {13, 26}},
      {PointerKind::Up, kMouseLeft, {6, 6}}, {PointerKind::Up, 1, {220, 280}},
  };
  for (const PointerEvent& e : events) EXPECT_TRUE(_input.InjectPointer(e));
  EXPECT_EQ(_input.PendingPointerEvents().size(), events.size());
  _engine.RunFrames(2);  // frames pass; the queue waits for whoever takes it
  EXPECT_EQ(_input.TakePointerEvents(), events);
  EXPECT_TRUE(_input.TakePointerEvents().empty());
}

TEST_F(InputTest, PointerStateFollowsTheEvents) {
  _input.InjectPointer({PointerKind::Down, 0, {10, 20}});
  _input.InjectPointer({PointerKind::Down, 2, {50, 60}});
  EXPECT_TRUE(_input.IsPointerDown(0));
  EXPECT_EQ(_input.PointersDown(), (std::vector<int>{0, 2}));
  _input.InjectPointer({PointerKind::Move, 0, {15, 25}});
  EXPECT_EQ(_input.PointerPosition(0), Vec2(15, 25));
  _input.InjectPointer({PointerKind::Up, 0, {16, 26}});
  EXPECT_FALSE(_input.IsPointerDown(0));
  // A lifted pointer has no position at all, so the (16, 26) it went up at can be read from its Up
  // event but not from the state.
  EXPECT_EQ(_input.PointerPosition(0), std::nullopt);
  EXPECT_EQ(_input.PointersDown(), (std::vector<int>{2}));

  _input.InjectPointer({PointerKind::Down, kMouseRight, {7, 8}});
  EXPECT_EQ(_input.MousePosition(), Vec2(7, 8));  // the mouse's buttons move the mouse
  EXPECT_EQ(_input.MousePosition(), _input.PointerPosition(kMouseRight));
}

TEST_F(InputTest, AStreamThatBreaksDownMoveUpIsNotPassedOn) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    PointerEvent event;
  };
  // Pointer 3 goes down for real and its event is taken, so the queue is empty before the loop and
  // anything found in it afterwards could come only from a refused case.
  _input.InjectPointer({PointerKind::Down, 3, {1, 1}});
  _input.TakePointerEvents();
  LogCapture log;
  const Case cases[] = {
      {"a second down for a pointer that is down", {PointerKind::Down, 3, {2, 2}}},
      {"a move for a pointer that is up", {PointerKind::Move, 4, {2, 2}}},
      {"an up for a pointer that is up", {PointerKind::Up, kMouseLeft, {2, 2}}},
      {"a position that is not a number", {PointerKind::Move, 3, {nan, 2}}},
      {"an endless position", {PointerKind::Down, 5, {inf, 2}}},
      {"an id that is no pointer", {PointerKind::Down, -9, {2, 2}}},
  };
  for (const Case& c : cases) EXPECT_FALSE(_input.InjectPointer(c.event)) << c.what;
  EXPECT_TRUE(_input.PendingPointerEvents().empty());
  EXPECT_EQ(_input.PointerPosition(3), Vec2(1, 1));  // nothing it had was changed
  EXPECT_TRUE(log.Contains("not a number"));
  // The refused second down and NaN move left pointer 3 down at (1, 1), so its real up still fits
  // the stream and is accepted.
  EXPECT_TRUE(_input.InjectPointer({PointerKind::Up, 3, {1, 1}}));
}

TEST_F(InputTest, AQueueNobodyTakesDropsItsOldestEvents) {
  LogCapture log;
  const size_t extra = 10;
  // Each pass queues a Down and an Up, which makes 2 * (max + 10) events. The queue keeps max of
  // them, so max + 20 are dropped, the max + 2 * extra expected below.
  for (size_t i = 0; i < Input::kMaxPendingPointerEvents + extra; ++i) {
    _input.InjectPointer({PointerKind::Down, 0, {static_cast<float>(i), 0}});
    _input.InjectPointer({PointerKind::Up, 0, {static_cast<float>(i), 0}});
  }
  EXPECT_EQ(_input.PendingPointerEvents().size(), Input::kMaxPendingPointerEvents);
  EXPECT_EQ(_input.DroppedPointerEvents(), Input::kMaxPendingPointerEvents + 2 * extra);
  // One warning stands for the whole overflow; a line for each dropped event would flood the log.
  EXPECT_EQ(log.Count(LogLevel::Warning), 1);
  // The newest survive, still in order.
  EXPECT_EQ(_input.PendingPointerEvents().back().position.x,
            static_cast<float>(Input::kMaxPendingPointerEvents + extra - 1));
  EXPECT_EQ(_input.PendingPointerEvents().back().kind, PointerKind::Up);
}

TEST_F(InputTest, EscapeAndThePhonesBackKeyAreTheBackKey) {
  int backs = 0;
  auto sub = _input.BackKeyPressed().Subscribe([&](rx::Unit) { ++backs; });
  _input.InjectKey(Key::Escape, true);
  _input.InjectKey(Key::Escape, true);  // held: a key repeat is not a second press
  EXPECT_EQ(backs, 1);
  _input.InjectKey(Key::Escape, false);
  _input.InjectKey(Key::Back, true);
  _input.InjectKey(Key::Back, false);
  // Space is not a back key, so the count stays at 2: one press of Escape and one of Back.
  _input.InjectKey(Key::Space, true);
  EXPECT_EQ(backs, 2);
}

TEST_F(InputTest, KeyPressesLastForTheFrameTheyHappenIn) {
  _input.InjectKey(Key::Space, true);
  EXPECT_TRUE(_input.GetKey(Key::Space));
  EXPECT_TRUE(_input.GetKeyDown(Key::Space));
  _engine.Frame();  // seen by this frame's components, gone after it
  EXPECT_TRUE(_input.GetKey(Key::Space));
  EXPECT_FALSE(_input.GetKeyDown(Key::Space));
  // The release comes between frames: GetKey turns false at once, while GetKeyUp holds until the
  // next Frame() has run, just as GetKeyDown did for the press.
  _input.InjectKey(Key::Space, false);
  EXPECT_FALSE(_input.GetKey(Key::Space));
  EXPECT_TRUE(_input.GetKeyUp(Key::Space));
  _engine.Frame();
  EXPECT_FALSE(_input.GetKeyUp(Key::Space));
}

TEST_F(InputTest, TheWindowsRequestsAreAnnouncedOnce) {
  int quits = 0;
  std::vector<ScreenSize> sizes;
  auto a = _input.OnQuitRequested().Subscribe([&](rx::Unit) { ++quits; });
  auto b = _input.OnResized().Subscribe([&](ScreenSize s) { sizes.push_back(s); });
  EXPECT_FALSE(_input.QuitRequested());
  _input.InjectQuit();
  // Quitting latches: the second request finds it already asked for and is not announced, so the
  // count stays at 1.
  _input.InjectQuit();
  EXPECT_TRUE(_input.QuitRequested());
  EXPECT_EQ(quits, 1);
  _input.InjectResize(540, 960);
  // The same size again is not a resize, so three calls yield two announcements.
  _input.InjectResize(540, 960);
  _input.InjectResize(1080, 1920);
  EXPECT_EQ(sizes, (std::vector<ScreenSize>{{540, 960}, {1080, 1920}}));
  EXPECT_EQ(_input.Screen(), (ScreenSize{1080, 1920}));
}

TEST_F(InputTest, WithoutAWindowPollingReadsNothing) {
  // Poll() is called directly and then again through the frames; with no window open neither may
  // invent events or a quit.
  _input.Poll();
  _engine.RunFrames(3);
  EXPECT_TRUE(_input.PendingPointerEvents().empty());
  EXPECT_FALSE(_input.QuitRequested());
}

}  // namespace
