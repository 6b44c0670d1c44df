// The persistent composition root: every service initialised once in execution order, the
// launch with its consent and service layer, and the game flow run on real scenes through the
// map and a retry; a missing catalogue or a broken house scene leaves the game running.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "flow/game_root.h"
#include "stage/stage_components.h"
#include "stage/ui/coin_ui.h"
#include "stage/ui/house_clear_ui.h"
#include "tests/flow/scene_files.h"

namespace fs = std::filesystem;

namespace dusk {
namespace {

using testing::FlowTestHouse;
using testing::SceneFiles;

class PersistentRoot : public SceneFiles {
 protected:
  GameRoot& StartRoot() {
    auto& root = _engine.PersistentScene().CreateObject("GameRoot").AddComponent<GameRoot>();
    GameRoot::Settings settings;
    settings.keyValues = &_db.KeyValues();
    settings.saveFiles = &_db.SaveFiles();
    settings.calendar = [] { return LocalDate{2024, 3, 15}; };
    root.Build(settings);
    root.Initialize();
    return root;
  }
  FlowTestHouse* CurrentHouse() const { return _engine.FindObjectOfType<FlowTestHouse>(true); }
  // Frames until a house other than `previous` (or any, when none) has been started.
  bool RunUntilAnotherHouseStarted(const engine::Handle<engine::Component>& previous) {
    return RunUntil([&] {
      FlowTestHouse* h = CurrentHouse();
      return h && !previous && !h->started.empty();
    });
  }
  std::string State(const GameRoot& root) const {
    const GameState* s = root.Manager()->CurrentState();
    return s ? s->Name() : "";
  }
};

TEST_F(PersistentRoot, InitialisesEveryServiceInExecutionOrderAndTheGameFlowLast) {
  GameRoot& root = StartRoot();
  const std::vector<std::string> expected = {
      "HouseMetaDataProvider",  // -500: everything else reads the catalogue
      "SceneLoader",            // -50
      "WorldHouseDataManager",  // -10
      "MonsterInfoProvider",    // -5
      // 0, in binding order
      "StageProgressProvider", "CurrencySystem", "HouseScoreBoard", "OrcaManager",
      "StageEventTracker",
      "MonsterCardSystem",  // 10, after the monster records it lists
      "GameStateManager",   // 100
  };
  EXPECT_EQ(root.InitializationOrder(), expected);
  // What the first services read was there for the later ones: the loader knows the houses.
  EXPECT_EQ(root.SceneLoader()->GetSceneIndex(2), "House_Other");
  EXPECT_FALSE(root.Cards()->GetDeck().empty());
  // The flow started last, and the launch is under way.
  EXPECT_EQ(State(root), "Launching");
  // Without an address the configuration settles at once on the bundled values.
  EXPECT_TRUE(root.ServiceHost()->IsInitialized());
  root.Initialize();  // once only
  EXPECT_EQ(root.InitializationOrder().size(), expected.size());
}

TEST_F(PersistentRoot, AFirstLaunchAsksForPrivacyConsentWhichTheBuiltInPlayerGives) {
  GameRoot& root = StartRoot();
  EXPECT_TRUE(root.PrivacyPolicy()->IsShowing());
  ASSERT_TRUE(RunUntilAnotherHouseStarted({}));
  EXPECT_EQ(_db.KeyValues().GetInt("pp_accepted", 0), 1);
  EXPECT_EQ(_db.KeyValues().GetInt("first_open_date", 0), 20240315);
  EXPECT_TRUE(root.Context().isFirstSession);
  EXPECT_EQ(root.Context().interstitialFirstShowHouse,
            root.ServiceHost()->GetIntValue("INTERSTITIAL_FIRST_SHOW_HOUSE"));
  EXPECT_TRUE(_log.Contains("The built-in player accepts the privacy policy"));
}

TEST_F(PersistentRoot, RunsTheFlowOnRealScenesFromLaunchThroughTheMapAndARetry) {
  _db.SaveFiles().Save("stage", 2);
  GameRoot& root = StartRoot();
  EXPECT_EQ(State(root), "Launching");
  EXPECT_TRUE(root.LoadingScreen()->IsShown());
  // The cover is up from the launch until the first house plays.
  ASSERT_NE(root.LoadingScreen()->Cover(), nullptr);
  EXPECT_TRUE(root.LoadingScreen()->Cover()->Enabled());

  ASSERT_TRUE(RunUntilAnotherHouseStarted({}));
  FlowTestHouse* first = CurrentHouse();
  EXPECT_EQ(first->started, (std::vector<StageData>{{2, 1, true}}));
  EXPECT_EQ(State(root), "Playing");
  EXPECT_FALSE(root.LoadingScreen()->IsShown());
  EXPECT_FALSE(root.LoadingScreen()->Cover()->Enabled());

  first->End(HouseEndType::Cancel);
  ASSERT_TRUE(RunUntilAnotherHouseStarted(first->GetHandle()));
  FlowTestHouse* second = CurrentHouse();
  // The placeholder map walked straight into the frontier house.
  EXPECT_EQ(second->started, (std::vector<StageData>{{2, 1, true}}));
  EXPECT_TRUE(_log.Contains("would show house 2 with the frontier at house 2"));

  second->End(HouseEndType::Retry);
  ASSERT_TRUE(RunUntilAnotherHouseStarted(second->GetHandle()));
  EXPECT_EQ(root.States()->blackboard.lastHouseEndType, HouseEndType::Retry);

  const std::vector<std::string> expected = {"[GameState] Launching -> LoadingHouseScene",
                                             "[GameState] LoadingHouseScene -> Playing",
                                             "[GameState] Playing -> WorldMap",
                                             "[GameState] WorldMap -> LoadingHouseScene",
                                             "[GameState] LoadingHouseScene -> Playing",
                                             "[GameState] Playing -> LoadingHouseScene",
                                             "[GameState] LoadingHouseScene -> Playing"};
  std::vector<std::string> changes;
  for (const engine::LogLine& line : _log.Lines())
    if (line.text.find(" -> ") != std::string::npos && line.text.starts_with("[GameState]"))
      changes.push_back(line.text);
  EXPECT_EQ(changes, expected);
  EXPECT_EQ(_engine.Scenes().size(), 2u);
  EXPECT_EQ(_log.Count(engine::LogLevel::Error), 0);
}

TEST_F(PersistentRoot, AClearOfTheFrontierHouseSendsTheMapOnToTheNextHouse) {
  _db.SaveFiles().Save("stage", 2);
  _db.SaveFiles().Save("currency_balance", CurrencyBalanceRecord{{CurrencyType::Coin, 40}});
  GameRoot& root = StartRoot();
  // Everything the flow relies on was read before it started.
  EXPECT_EQ(root.HouseCatalogue()->GetEveryHouseMetaDatas().size(), 3u);
  EXPECT_EQ(root.Worlds()->GetEveryWorldData().back(),
            (WorldData{2, 4, WorldData::INFINITE_HOUSE_ID_TO}));
  EXPECT_EQ(root.Currency()->GetBalance(CurrencyType::Coin), 40);
  EXPECT_FALSE(root.Scores()->HaveScore(2));

  ASSERT_TRUE(RunUntilAnotherHouseStarted({}));
  FlowTestHouse* first = CurrentHouse();
  EXPECT_EQ(first->started, (std::vector<StageData>{{2, 1, true}}));
  EXPECT_EQ(_engine.ActiveScene().Name(), "House_Other");

  root.StageProgress()->RecordHouseClear(2);  // as the house results do
  first->End(HouseEndType::Clear);
  ASSERT_TRUE(RunUntilAnotherHouseStarted(first->GetHandle()));
  EXPECT_EQ(CurrentHouse()->started, (std::vector<StageData>{{3, 1, true}}));
  EXPECT_TRUE(_log.Contains("would show house 3 with the frontier at house 3"));
  EXPECT_EQ(_db.SaveFiles().Load<int>("stage", 0), 3);
  EXPECT_EQ(_log.Count(engine::LogLevel::Error), 0);
}

TEST_F(PersistentRoot, BuildsTheResultScreensOnceOverTheCoinBalance) {
  RegisterStageComponents(engine::ComponentRegistry::Global());
  fs::copy(fs::path(DUSK_SOURCE_DIR) / "resources" / "UI", _root / "UI",
           fs::copy_options::recursive);
  _db.SaveFiles().Save("currency_balance", CurrencyBalanceRecord{{CurrencyType::Coin, 40}});
  GameRoot& root = StartRoot();
  ASSERT_TRUE(root.HasResultScreens());
  ASSERT_NE(root.HouseClearScreen(), nullptr);
  ASSERT_NE(root.FailPanel(), nullptr);
  // Set up after the balance they show, with the services of the same order.
  const std::vector<std::string>& order = root.InitializationOrder();
  auto at = [&](const char* name) { return std::find(order.begin(), order.end(), name); };
  ASSERT_NE(at("ResultScreens"), order.end());
  EXPECT_LT(at("CurrencySystem"), at("ResultScreens"));
  EXPECT_LT(at("ResultScreens"), at("MonsterCardSystem"));
  EXPECT_EQ(root.CoinDisplay()->ShownCoins(), 40);
  EXPECT_FALSE(root.HouseClearScreen()->IsOpen());
  // Its buttons reach whatever house plugs into the adapter; none has yet.
  EXPECT_FALSE(root.HouseClearAdapter()->IsPlugged());
  EXPECT_EQ(_engine.FindObjectsOfType<HouseClearUI>(true).size(), 1u);
  EXPECT_EQ(_log.Count(engine::LogLevel::Error), 0);
  // They point at the balance and the adapter held by the root, and go with it.
  _engine.Destroy(root);
  _engine.Frame();
  EXPECT_TRUE(_engine.FindObjectsOfType<HouseClearUI>(true).empty());
}

TEST_F(PersistentRoot, WithoutTheResultScreensClearedHousesOnlyMoveTheProgressOn) {
  GameRoot& root = StartRoot();
  EXPECT_FALSE(root.HasResultScreens());
  EXPECT_EQ(root.HouseClearScreen(), nullptr);
  EXPECT_TRUE(_log.Contains(engine::LogLevel::Warning,
                            "The result screens \"UI/ResultScreens\" cannot be loaded"));
  const std::vector<std::string>& order = root.InitializationOrder();
  EXPECT_EQ(std::find(order.begin(), order.end(), "ResultScreens"), order.end());
}

TEST_F(PersistentRoot, DamagedResultScreensAreReportedAndHousesStillGoOn) {
  RegisterStageComponents(engine::ComponentRegistry::Global());
  fs::create_directories(_root / "UI");
  std::ofstream(_root / "UI" / "ResultScreens.json") << "{\"name\": \"ResultInterface\", ";
  GameRoot& root = StartRoot();
  EXPECT_FALSE(root.HasResultScreens());
  EXPECT_TRUE(_log.Contains(engine::LogLevel::Error, "ResultScreens"));
  EXPECT_TRUE(_log.Contains(engine::LogLevel::Warning, "cleared houses move the progress on"));
  ASSERT_TRUE(RunUntilAnotherHouseStarted({}));
  EXPECT_EQ(State(root), "Playing");
}

TEST_F(PersistentRoot, AMissingHouseCatalogueIsReportedAndTheGameKeepsRunning) {
  fs::remove(_root / "house_scene_data.csv");
  GameRoot& root = StartRoot();
  _engine.RunFrames(30);
  EXPECT_EQ(State(root), "Playing");
  EXPECT_TRUE(_log.Contains(engine::LogLevel::Error, "\"house_scene_data\" is missing"));
  EXPECT_TRUE(_log.Contains(engine::LogLevel::Error, "No scene is known for house 1"));
}

TEST_F(PersistentRoot, AHouseSceneThatFailsToLoadIsReportedAndTheGameKeepsRunning) {
  Write("House_Test", "not json at all");
  GameRoot& root = StartRoot();
  _engine.RunFrames(30);
  EXPECT_EQ(State(root), "Playing");
  EXPECT_TRUE(_log.Contains(engine::LogLevel::Error, "has no house play controller"));
  EXPECT_TRUE(_log.Contains(engine::LogLevel::Error, "House_Test"));
}

TEST_F(PersistentRoot, TheFlowStopsCleanlyWhenItsRootGoes) {
  GameRoot& root = StartRoot();
  ASSERT_TRUE(RunUntilAnotherHouseStarted({}));
  FlowTestHouse* house = CurrentHouse();
  _engine.Destroy(root);  // the component alone: its states go with it
  _engine.Frame();
  house->End(HouseEndType::Clear);  // heard by nobody now
  _engine.RunFrames(5);
  EXPECT_EQ(_engine.FindObjectOfType<GameStateManager>(true), nullptr);
  EXPECT_EQ(_log.Count(engine::LogLevel::Error), 0);
}

}  // namespace
}  // namespace dusk
