// A wave's end with the real coins: kills scatter coins, the cleared wave flies them into
// the chest, and the panel and the next wave wait until the last one is in.
#include <gtest/gtest.h>

#include "stage/coin/coin_box.h"
#include "stage/result/wave_clear_controller.h"
#include "stage/result/wave_clear_presenter.h"
#include "tests/stage/coin/coin_test_scene.h"
#include "tests/stage/result/result_test_support.h"

namespace resulttest {
namespace {

class CoinsIntoTheBox : public cointest::CoinScene {};

TEST_F(CoinsIntoTheBox, TheNextWaveWaitsForTheLastCoinToLand) {
  _chest->SetLife(3);
  Journal journal;
  FakeWaveClearUI panel(journal);
  FakeWaveCounts counts;
  counts.coins[{2, 1}] = 60;
  CoinBox box;
  WaveClearPresenter presenter(Manager(), panel);
  WaveClearController controller(box, counts, presenter);
  int completes = 0;
  engine::rx::Disposable s = controller.OnComplete().Subscribe([&] { ++completes; });

  Manager().DropCoinsForKill(30, false, cointest::Vec3(1, 0, 1));
  Manager().DropCoinsForKill(30, false, cointest::Vec3(-1, 0, 2));
  StepSeconds(0.7);
  controller.WaveCleared(2, 1);
  EXPECT_EQ(box.GetBalance(), 60);
  StepSeconds(1.5);
  EXPECT_EQ(completes, 0) << "coins still in the air";
  EXPECT_TRUE(panel.shown.empty());
  StepSeconds(0.5);
  EXPECT_EQ(completes, 1);
  EXPECT_EQ(panel.shown, (std::vector<WaveClearData>{{{0, 60}}}));
  EXPECT_TRUE(Manager().Drops().empty());
  s.Dispose();
}

}  // namespace
}  // namespace resulttest
