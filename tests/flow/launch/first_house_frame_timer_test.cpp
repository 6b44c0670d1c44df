// The launch figure: the time to the first frame that shows the first house, taken once.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/render/renderer.h"
#include "flow/launch/first_house_frame_timer.h"

namespace dusk {
namespace {

struct TimerWorld {
  engine::Engine engine;
  engine::render::Renderer& renderer = engine.Service<engine::render::Renderer>();
  engine::rx::Subject<HouseSceneObjects> houseLoaded;
  double now = 0.05;  // seconds since the process started, as the fake clock says
  int house = 1;
  FirstHouseFrameTimer timer{renderer, houseLoaded.AsObservable(), [this] { return house; },
                             0.02, [this] { return now; }};

  void Frame() {
    engine.Frame();
    timer.AfterFrame();
  }
};

TEST(FirstHouseFrameTimer, TakesTheFirstFrameDrawnAfterTheFirstHouseOnce) {
  engine::LogCapture log;
  TimerWorld w;
  // The loading frames before any house count towards the wait but end nothing.
  w.Frame();
  w.Frame();
  EXPECT_FALSE(w.timer.Milliseconds());
  w.now = 0.3125;
  w.houseLoaded.OnNext({});
  EXPECT_FALSE(w.timer.Milliseconds());  // announced, not yet on screen
  w.Frame();
  ASSERT_TRUE(w.timer.Milliseconds());
  EXPECT_DOUBLE_EQ(*w.timer.Milliseconds(), 312.5);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info,
                           "[Launch] First frame of house 1 on screen after 313 ms (20 ms"));
  // Later frames and later houses change nothing and say nothing more.
  w.now = 2;
  w.house = 2;
  w.houseLoaded.OnNext({});
  w.Frame();
  EXPECT_DOUBLE_EQ(*w.timer.Milliseconds(), 312.5);
  int launchLines = 0;
  for (const engine::LogLine& line : log.Lines())
    if (line.text.find("[Launch]") != std::string::npos) ++launchLines;
  EXPECT_EQ(launchLines, 1);
}

TEST(FirstHouseFrameTimer, WithoutFramesDrawnThereIsNothingToMeasure) {
  TimerWorld w;
  w.renderer.SetRenderEveryFrame(false);  // a run with nothing on screen
  w.houseLoaded.OnNext({});
  for (int i = 0; i < 5; ++i) w.Frame();
  EXPECT_FALSE(w.timer.Milliseconds());
}

}  // namespace
}  // namespace dusk
