// The three lives of a house, alone and with the exit of a real wave.
#include <gtest/gtest.h>

#include <vector>

#include "controller_test_support.h"
#include "engine/resources/archive.h"
#include "stage/house_life.h"
#include "stage/wave/wave_test_scene.h"

using dusk::HouseLife;

namespace {

class FixedWaveController final : public dusk::IHouseWaveController {
 public:
  dusk::HouseWaveData data;
  dusk::HouseWaveData GetCurrent() const override { return data; }
  void ResetWave() override { data.wave = 1; }
};

class RecordingDisplay final : public dusk::IHouseLifeObject {
 public:
  std::vector<int> shown;
  void SetLife(int life) override { shown.push_back(life); }
};

class HouseLifeTest : public ::testing::Test {
 protected:
  HouseLifeTest() : _life(_wave, _display) { _life.Initialize(); }
  FixedWaveController _wave;
  RecordingDisplay _display;
  HouseLife _life;
};

TEST_F(HouseLifeTest, StartsFullAndShowsEveryChange) {
  EXPECT_EQ(_life.Life(), HouseLife::LIFE_MAX);
  EXPECT_EQ(_display.shown, (std::vector<int>{3}));
  EXPECT_FALSE(_life.TakeDamage());
  EXPECT_EQ(_life.Life(), 2);
  EXPECT_EQ(_life.GetLifeLost(), 1);
  EXPECT_EQ(_display.shown, (std::vector<int>{3, 2}));
}

TEST_F(HouseLifeTest, OnlyTheCallThatTakesTheLastLifeReportsIt) {
  std::vector<bool> last;
  for (int i = 0; i < 5; ++i) last.push_back(_life.TakeDamage());
  EXPECT_EQ(last, (std::vector<bool>{false, false, true, false, false}));
  EXPECT_EQ(_life.Life(), 0);
  EXPECT_TRUE(_life.IsLifeZero());
  EXPECT_EQ(_life.GetLifeLost(), 3);
  // The display is not told anything after it showed 0.
  EXPECT_EQ(_display.shown, (std::vector<int>{3, 2, 1, 0}));
}

TEST_F(HouseLifeTest, ResetGoesBackToTheLivesOfTheWavesStart) {
  _life.TakeDamage();
  _life.RecordCurrentLife();  // wave 2 starts with 2 lives
  _life.TakeDamage();
  EXPECT_EQ(_life.GetLifeLostAfterRecorded(), 1);
  _life.ResetLifeToRecorded();
  EXPECT_EQ(_life.Life(), 2);
  EXPECT_EQ(_life.GetLifeLostAfterRecorded(), 0);
  EXPECT_EQ(_display.shown.back(), 2);
  _life.ResetLife();  // a failure: full lives, and full is also what a reset returns to
  _life.TakeDamage();
  _life.ResetLifeToRecorded();
  EXPECT_EQ(_life.Life(), 3);
}

TEST(HouseLifeBonus, ABonusHouseNeverLosesALife) {
  controllertest::ControllerHouse house;
  ASSERT_TRUE(engine::FieldsFromJson(nlohmann::json{{"isBonusStage", true}}, *house.controller));
  house.controller->StartHouse(dusk::StageData{.house = 11, .wave = 1});
  RecordingDisplay display;
  HouseLife life(*house.controller, display);
  life.Initialize();
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(life.TakeDamage());
  EXPECT_EQ(life.Life(), 3);
  EXPECT_EQ(life.GetLifeLost(), 0);
  EXPECT_EQ(display.shown, (std::vector<int>{3}));
}

// Two visitors step into the exit in the same physics step while one life is left: the lives
// reach 0 once, the failure is reported once, and the display never goes below 0.
TEST(HouseLifeAtTheExit, TwoArrivalsInOneStepAtOneLifeFailOnce) {
  wavetest::TestHouse house({.waves = {wavetest::Plain(4)}});
  FixedWaveController wave;
  RecordingDisplay display;
  HouseLife life(wave, display);
  life.Initialize();
  life.TakeDamage();
  life.TakeDamage();
  int failures = 0;
  engine::rx::Disposable sub = house.manager->OnEnemyReachEnd().Subscribe([&] {
    if (life.TakeDamage()) ++failures;
  });
  house.manager->LoadWave(1);
  house.manager->StartWave();
  auto visitors = house.Visitors();
  house.MoveIntoExit(*visitors[0]);
  house.MoveIntoExit(*visitors[1]);
  house.StepPhysics();
  EXPECT_EQ(house.manager->ArrivedEnemyCount(), 2);
  EXPECT_EQ(failures, 1);
  EXPECT_EQ(life.Life(), 0);
  EXPECT_EQ(display.shown, (std::vector<int>{3, 2, 1, 0}));
  sub.Dispose();
}

}  // namespace
