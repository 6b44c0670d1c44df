// The world map's stand-in: it enters the current stage's house one frame after it opens.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "flow/standins/placeholder_world_map.h"

namespace dusk {
namespace {

TEST(PlaceholderWorldMapTest, EntersTheCurrentHouseOneFrameAfterItOpens) {
  engine::Engine e;
  auto& map = e.PersistentScene().CreateObject("Map").AddComponent<PlaceholderWorldMap>();
  std::vector<int> entered;
  map.OnEnterHouse().Subscribe([&](const int& h) { entered.push_back(h); });
  engine::LogCapture log;
  map.Initialize({9, 4, false});
  EXPECT_TRUE(entered.empty());
  e.Frame();
  EXPECT_EQ(entered, std::vector<int>{4});
  e.RunFrames(3);
  EXPECT_EQ(entered, std::vector<int>{4});
  EXPECT_TRUE(log.Contains("would show house 4 with the frontier at house 9"));
}

}  // namespace
}  // namespace dusk
