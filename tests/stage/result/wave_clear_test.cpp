// Clearing a wave: its coins go into the box, the coins on the floor fly in, the panel
// shows, and only then may the house set up the next wave.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "tests/stage/result/result_test_support.h"

namespace resulttest {
namespace {

class WaveClear : public ResultTest {
 protected:
  WaveClear() {
    engine::rx::AddTo(waveController.OnComplete().Subscribe([this] {
      ++completes;
      journal.Add("wave complete");
    }),
                      subs);
  }
  int completes = 0;
};

TEST_F(WaveClear, TheWavesCoinsGoIntoTheBoxBeforeTheyFlyAndThePanelComesLast) {
  counts.coins[{2, 1}] = 30;
  collector.holdFlight = true;
  waveController.WaveCleared(2, 1);
  EXPECT_EQ(coinBox.GetBalance(), 30);
  EXPECT_TRUE(journal.Has("collect 0->30"));
  EXPECT_EQ(completes, 0) << "the next wave waits for the coins";
  collector.Land();
  EXPECT_EQ(wavePanel.shown, (std::vector<WaveClearData>{{{0, 30}}}));
  EXPECT_EQ(completes, 1);
  EXPECT_EQ(journal.lines,
            (std::vector<std::string>{"collect 0->30", "coins in", "wave panel", "wave complete"}));
}

TEST_F(WaveClear, EachWaveAddsToWhatTheBoxHeld) {
  counts.coins[{2, 1}] = 30;
  counts.coins[{2, 2}] = 50;
  waveController.WaveCleared(2, 1);
  waveController.WaveCleared(2, 2);
  EXPECT_EQ(wavePanel.shown, (std::vector<WaveClearData>{{{0, 30}}, {{30, 80}}}));
  EXPECT_EQ(completes, 2);
}

// A failure in wave 3 sends the house back to wave 1 with the box as it was: the waves
// cleared again pay again, and the payout holds both clears.
TEST_F(WaveClear, WavesClearedAgainAfterAFailurePayAgain) {
  counts.coins[{5, 1}] = 30;
  counts.coins[{5, 2}] = 50;
  waveController.WaveCleared(5, 1);
  waveController.WaveCleared(5, 2);
  // Wave 3 lost; the house restarts at wave 1.
  waveController.WaveCleared(5, 1);
  waveController.WaveCleared(5, 2);
  EXPECT_EQ(coinBox.GetBalance(), 160);
  ClearHouse(5, 3, 70);
  ASSERT_TRUE(screen.shown);
  EXPECT_EQ(screen.shown->coinEarnThisStage, 230);
  EXPECT_EQ(currency.GetBalance(CurrencyType::Coin), kStartBalance + 230);
}

TEST_F(WaveClear, AWaveWorthLessThanNothingLeavesTheBoxAlone) {
  counts.coins[{2, 1}] = -5;
  coinBox.Save(20);
  engine::LogCapture log;
  waveController.WaveCleared(2, 1);
  EXPECT_EQ(coinBox.GetBalance(), 20);
  EXPECT_EQ(wavePanel.shown, (std::vector<WaveClearData>{{{20, 20}}}));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "worth -5"));
  EXPECT_EQ(completes, 1);
}

TEST(CoinBoxCounter, FillsAndNeverWrapsOrEmptiesBySaving) {
  CoinBox box;
  box.Save(40);
  EXPECT_EQ(box.GetBalance(), 40);
  engine::LogCapture log;
  box.Save(-10);
  EXPECT_EQ(box.GetBalance(), 40);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "only fills"));
  box.Save(std::numeric_limits<int>::max());
  EXPECT_EQ(box.GetBalance(), std::numeric_limits<int>::max());
  box.Reset();
  EXPECT_EQ(box.GetBalance(), 0);
}

}  // namespace
}  // namespace resulttest
