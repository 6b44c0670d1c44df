// The test house played with its chest and the real results: the root makes the coins, the
// coin box and the wave results from the scene, and the house results from the persistent
// services it is given.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/nav/nav_mesh_service.h"
#include "engine/resources/component_registry.h"
#include "engine/resources/template.h"
#include "stage/coin/coin_box.h"
#include "stage/coin/coin_box_object.h"
#include "stage/coin/coin_drop_manager.h"
#include "stage/house_play_controller.h"
#include "stage/house_scene_root.h"
#include "stage/stage_components.h"
#include "stage/testing/test_monster_placer.h"
#include "stage/testing/test_visitor_killer.h"
#include "tests/stage/result/result_test_support.h"

namespace resulttest {
namespace {

class HouseWithResults : public ::testing::Test {
 protected:
  HouseWithResults() {
    RegisterStageComponents(engine::ComponentRegistry::Global());
    // Saved before the house runs, so house 5 is the frontier and clearing it has to move the
    // frontier to 6.
    db.SaveFiles().Save(std::string(savefile::STAGE.name), 5);
    // No balance is saved first, so the balance starts at 0 and what the house earns equals the
    // whole balance at the end.
    currency.Initialize();
    scores.Initialize();
    scene = &e.CreateScene("House_Test");
    engine::ContentReport report;
    loaded = engine::LoadSceneContent(*scene, "House_Test", &report);
    // Needs the loaded floors, so it comes after the content and before any test starts the house.
    e.Service<engine::NavMeshService>().BuildForScene(*scene);
    controller = scene->FindObjectOfType<HousePlayController>(true);
    root = scene->FindObjectOfType<HouseSceneRoot>(true);
    chest = scene->FindObjectOfType<CoinBoxObject>(true);
    // The results depend on lives lost, so no monster may stop the visitors who should get out.
    if (TestMonsterPlacer* placer = scene->FindObjectOfType<TestMonsterPlacer>(true))
      e.DestroyImmediate(placer->gameObject());
    // The pointer is null if the content did not load; the tests assert `loaded` before they use
    // it.
    if (controller)
      engine::rx::AddTo(controller->OnHouseEnd().Subscribe([this](HouseEndType t) { ended = t; }),
                        subs);
    engine::rx::AddTo(EventBus::GetSubject<LevelStart>().Subscribe(
                          [this](const LevelStart& l) { levelStarts.push_back(l.wave); }),
                      subs);
  }

  // The services that outlast a house, as pointers to this fixture's members; the root does not
  // own them. Rewarded advertisements are left out on purpose, so the root has to fall back to its
  // own adapter for them. Designated initialisers must keep the order in which Bindings declares
  // its fields.
  HouseSceneRoot::Bindings Persistent() {
    return {.waveClearPanel = &wavePanel,
            .houseClearScreen = &screen,
            .currency = &currency,
            .progressRecorder = &progress,
            .scoreRecorder = &scoreRecorder,
            .ranking = &ranking,
            .houseClearAdapter = &adapter};
  }

  // Steps frames until `done` holds or `seconds` of engine time have passed, not real time. The
  // condition is asked once more at the end, so a timeout returns false and the caller's
  // ASSERT_TRUE fails instead of hanging.
  bool RunUntil(const std::function<bool()>& done, double seconds = 90) {
    const double until = e.Time().time + seconds;
    while (!done() && e.Time().time < until) e.Frame();
    return done();
  }

  engine::LogCapture log;
  engine::rx::CompositeDisposable subs;
  // Declared before the recorder, the panel and the screen, which keep references to it.
  Journal journal;
  BusRecorder bus{journal};
  engine::StoreDatabase db;
  CurrencySystem currency{db.SaveFiles()};
  StageProgressProvider progress{db.SaveFiles()};
  HouseScoreBoard scores{db.SaveFiles(), nullptr};
  HouseScoreRecorderAdapter<HouseScoreBoard> scoreRecorder{scores};
  RecordingRanking ranking;
  FakeWaveClearUI wavePanel{journal};
  FakeHouseClearUI screen{journal, currency};
  HouseClearControllerAdapter adapter;
  // Declared after the services and fakes that the scene's objects point to. Members are destroyed
  // in reverse order, so the engine and its scenes go first and those pointers stay valid until
  // then.
  engine::Engine e;
  engine::Scene* scene = nullptr;
  bool loaded = false;
  HousePlayController* controller = nullptr;
  HouseSceneRoot* root = nullptr;
  CoinBoxObject* chest = nullptr;
  std::optional<HouseEndType> ended;
  std::vector<int> levelStarts;
};

TEST_F(HouseWithResults, AClearedHouseIsPaidScoredAndLeftThroughItsScreen) {
  ASSERT_TRUE(loaded);
  ASSERT_TRUE(controller && root && chest);
  root->Bind(Persistent());
  controller->StartHouse(StageData{.house = 5, .wave = 1, .isFrontierHouse = true});
  ASSERT_NE(root->Coins(), nullptr);
  const std::vector<std::string>& standIns = root->PlaceholderNames();
  for (const char* real : {"PlaceholderWaveClearController", "PlaceholderHouseClearController",
                           "PlaceholderCoinCleaner", "PlaceholderLifeDisplay",
                           "WaveClearPanelStandIn"})
    EXPECT_EQ(std::count(standIns.begin(), standIns.end(), real), 0) << real;
  EXPECT_EQ(std::count(standIns.begin(), standIns.end(), "UnavailableRewardedAdAdapter"), 1);
  EXPECT_EQ(chest->CurrentLife(), 3);

  // Coins lying in the house during wave 2 fly into the chest when the wave is cleared.
  ASSERT_TRUE(RunUntil([this] { return levelStarts.size() == 2; }));
  // Dropped three units from the chest, so the coins have to travel to get in. A kill worth 40
  // makes four drops here.
  root->Coins()->DropCoinsForKill(40, false, chest->transform().Position() + engine::Vec3(-3, 0, 0));
  ASSERT_EQ(root->Coins()->Drops().size(), 4u);
  // Wave 3 starts only after wave 2's coins are in, so by now no drop may be left and the chest
  // must have bounced.
  ASSERT_TRUE(RunUntil([this] { return levelStarts.size() == 3; }));
  EXPECT_TRUE(root->Coins()->Drops().empty());
  EXPECT_GE(chest->BounceCount(), 1);

  ASSERT_TRUE(RunUntil([this] { return screen.shown.has_value(); }));
  // Wave 1's two visitors got out: one life, one star, and the looks for 3 and 2 lives broke.
  EXPECT_EQ(chest->CurrentLife(), 1);
  // The index is one less than the lives: [2] broke on going from 3 to 2 and [1] from 2 to 1,
  // while [0] is kept for the last life.
  EXPECT_TRUE(chest->brokenChestObjects[2].Get()->gameObject().ActiveSelf());
  EXPECT_TRUE(chest->brokenChestObjects[1].Get()->gameObject().ActiveSelf());
  EXPECT_FALSE(chest->brokenChestObjects[0].Get()->gameObject().ActiveSelf());
  const HouseClearData& shown = *screen.shown;
  EXPECT_EQ(shown.star, 1);
  EXPECT_TRUE(shown.IsRetryable());
  // The offer follows the house number, 5 being above 3, and not whether an advertisement can be
  // shown.
  EXPECT_TRUE(shown.rewardedAdEnabled);
  EXPECT_EQ(shown.coinEarnThisStage, root->CoinBoxCounter()->GetBalance());
  // The balance began at 0, so three numbers must agree: the box, the screen's earnings and the
  // saved currency.
  EXPECT_EQ(currency.GetBalance(CurrencyType::Coin), shown.coinEarnThisStage);
  EXPECT_EQ(screen.balanceWhenShown, shown.coinEarnThisStage);
  EXPECT_EQ(wavePanel.shown.size(), 3u) << "every wave's panel, the last one included";
  EXPECT_EQ(scores.GetHouseScore(5).starCount, 1);
  EXPECT_EQ(progress.FrontierHouseId(), 6);
  // Showing the screen does not end the house; that waits for the player's choice.
  EXPECT_FALSE(ended);

  // No advertisement in this build: the boost falls back to the base payout.
  adapter.TryEarnCoinBoost(2);
  adapter.JustEarnCoin();
  // Two presses give exactly one payout. Amount and balance are the same number because the
  // balance started at 0.
  EXPECT_EQ(screen.earned, (std::vector<CoinEarnData>{
                               {shown.coinEarnThisStage, shown.coinEarnThisStage}}));
  adapter.GoToNextStage();
  // The end is awaited for up to five seconds of engine time, not expected within the button press
  // itself.
  ASSERT_TRUE(RunUntil([this] { return ended.has_value(); }, 5));
  EXPECT_EQ(*ended, HouseEndType::Clear);
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 0);
}

TEST_F(HouseWithResults, WithoutThePersistentServicesTheHouseStillEnds) {
  ASSERT_TRUE(loaded);
  controller->StartHouse(StageData{.house = 2, .wave = 1});
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "the coin balance"));
  const std::vector<std::string>& standIns = root->PlaceholderNames();
  EXPECT_EQ(std::count(standIns.begin(), standIns.end(), "PlaceholderHouseClearController"), 1);
  EXPECT_EQ(std::count(standIns.begin(), standIns.end(), "WaveClearPanelStandIn"), 1);
  ASSERT_TRUE(RunUntil([this] { return ended.has_value(); }));
  EXPECT_EQ(*ended, HouseEndType::Clear);
  EXPECT_GT(root->CoinBoxCounter()->GetBalance(), 0) << "the waves still filled the box";
  // The fixture's currency was never handed to the root, so the coins stay in the box and none are
  // paid out.
  EXPECT_EQ(currency.GetBalance(CurrencyType::Coin), 0);
}

}  // namespace
}  // namespace resulttest
