// The line of each house that ends: attempts after failures, the visitors let out, the kills,
// the payout and the game time, from what the house and the flow publish.
#include <gtest/gtest.h>

#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/engine.h"
#include "engine/store/store_database.h"
#include "flow/autoplay/house_run_recorder.h"
#include "framework/event_bus.h"
#include "framework/game_events.h"
#include "stage/currency/currency_system.h"

namespace dusk {
namespace {

class HouseRunRecorderTest : public ::testing::Test {
 protected:
  HouseRunRecorderTest()
      : currency(db.SaveFiles()),
        recorder(engine, ends.AsObservable(), currency,
                 [this](const HouseRunLine& line) { lines.push_back(line); }) {
    currency.Initialize();
  }
  void Seconds(double s) { engine.RunFrames(static_cast<int>(s * 60)); }

  engine::StoreDatabase db;
  engine::Engine engine;
  engine::rx::Subject<HouseEnded> ends;
  CurrencySystem currency;
  std::vector<HouseRunLine> lines;
  HouseRunRecorder recorder;
};

TEST_F(HouseRunRecorderTest, AHouseClearedOnItsSecondAttemptCountsEverythingOverBothAttempts) {
  currency.Gain(CurrencyType::Coin, 50, currency_action::HOUSE_END);  // an earlier house
  Seconds(1);
  // First attempt: a life lost in wave 1, the other two in wave 2, which fails.
  EventBus::Broadcast(LevelStart{.house = 4, .wave = 1});
  EventBus::Broadcast(VisitorKilled{});
  EventBus::Broadcast(WaveClear{.house = 4, .wave = 1, .lifeLost = 1});
  EventBus::Broadcast(LevelStart{.house = 4, .wave = 2});
  EventBus::Broadcast(WaveFail{.house = 4, .wave = 2});
  // Second attempt: one life lost in the last wave.
  EventBus::Broadcast(LevelStart{.house = 4, .wave = 1});
  EventBus::Broadcast(VisitorKilled{});
  EventBus::Broadcast(WaveClear{.house = 4, .wave = 1, .lifeLost = 0});
  EventBus::Broadcast(LevelStart{.house = 4, .wave = 2});
  EventBus::Broadcast(VisitorKilled{});
  Seconds(2);
  EventBus::Broadcast(HouseClear{.house = 4, .wave = 2, .lifeLost = 1, .totalLifeLost = 1});
  currency.Gain(CurrencyType::Coin, 30, currency_action::HOUSE_END);
  currency.Gain(CurrencyType::Coin, 60, currency_action::RV_COIN_X2);
  currency.Gain(CurrencyType::Coin, 999, 0);  // not the house's payout
  ASSERT_TRUE(lines.empty());                 // the line comes when the flow leaves the house
  ends.OnNext({.house = 4, .endType = HouseEndType::Clear});

  ASSERT_EQ(lines.size(), 1u);
  const HouseRunLine& l = lines[0];
  EXPECT_EQ(l.house, 4);
  EXPECT_EQ(l.end, "Clear");
  EXPECT_EQ(l.stars, 2);
  EXPECT_EQ(l.attempts, 2);
  EXPECT_EQ(l.waves, 2);
  EXPECT_EQ(l.kills, 3);
  EXPECT_EQ(l.escaped, 4);  // three lives in the failed attempt, one in the cleared one
  EXPECT_EQ(l.coinsPaid, 90);
  EXPECT_EQ(l.balance, 50 + 90 + 999);
  EXPECT_NEAR(l.simSeconds, 2, 0.05);  // from its first wave, not from the run's start
  EXPECT_EQ(l.ToJson(),
            "{\"house\":4,\"end\":\"Clear\",\"stars\":2,\"attempts\":2,\"waves\":2,\"kills\":3,"
            "\"escaped\":4,\"coins_paid\":90,\"balance\":1139,\"sim_seconds\":" +
                nlohmann::json(std::round(l.simSeconds * 1000) / 1000).dump() + "}");
}

TEST_F(HouseRunRecorderTest, EachHouseStartsItsOwnLineAndALeftHouseHasNoStars) {
  EventBus::Broadcast(LevelStart{.house = 1, .wave = 1});
  EventBus::Broadcast(HouseClear{.house = 1, .wave = 1, .lifeLost = 0, .totalLifeLost = 0});
  ends.OnNext({.house = 1, .endType = HouseEndType::Clear});
  EventBus::Broadcast(LevelStart{.house = 2, .wave = 1});
  EventBus::Broadcast(VisitorKilled{});
  ends.OnNext({.house = 2, .endType = HouseEndType::Cancel});
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].stars, 3);
  EXPECT_EQ(lines[0].kills, 0);
  EXPECT_EQ(lines[1].house, 2);
  EXPECT_EQ(lines[1].end, "Cancel");
  EXPECT_EQ(lines[1].stars, 0);
  EXPECT_EQ(lines[1].kills, 1);
  EXPECT_EQ(lines[1].attempts, 1);
  EXPECT_EQ(recorder.HousesEnded(), 2);
  // What happens between houses belongs to none of them.
  EventBus::Broadcast(VisitorKilled{});
  EventBus::Broadcast(LevelStart{.house = 3, .wave = 1});
  ends.OnNext({.house = 3, .endType = HouseEndType::Clear});
  EXPECT_EQ(lines.back().kills, 0);
}

}  // namespace
}  // namespace dusk
