// The persistent side's stand-ins: launcher, the scene loader on real scene files with the
// house catalogue, the placeholder map, and the composition root that wires them and stage
// progress to the game flow.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/resources/component_registry.h"
#include "engine/resources/resources.h"
#include "engine/resources/template.h"
#include "engine/store/store_database.h"
#include "flow/flow_components.h"
#include "flow/game_root.h"
#include "flow/progress/house_meta_data_provider.h"
#include "flow/scene_loader.h"
#include "flow/standins/placeholder_launcher.h"
#include "flow/standins/placeholder_world_map.h"
#include "tests/flow/flow_fakes.h"

namespace fs = std::filesystem;

namespace dusk {
namespace {

// ---------------------------------------------------------------- launcher and map

TEST(PlaceholderLauncherTest, CompletesOnceOnTheFrameAfterLaunch) {
  engine::Engine e;
  auto& launcher = e.PersistentScene().CreateObject("Launcher").AddComponent<PlaceholderLauncher>();
  int completions = 0;
  launcher.OnComplete().Subscribe([&](const engine::rx::Unit&) { ++completions; });
  e.RunFrames(2);
  EXPECT_EQ(completions, 0);  // nothing before Launch
  launcher.Launch();
  EXPECT_EQ(completions, 0);
  e.Frame();
  EXPECT_EQ(completions, 1);
  engine::LogCapture log;
  launcher.Launch();
  e.RunFrames(3);
  EXPECT_EQ(completions, 1);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "launched already"));
}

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

// ---------------------------------------------------------------- scenes on disk

// A house play controller that content can name, driven by the tests.
class FlowTestHouse final : public engine::Component, public IHousePlayController {
 public:
  void StartHouse(const StageData& stage) override { started.push_back(stage); }
  engine::rx::Observable<HouseEndType> OnHouseEnd() const override { return _end.AsObservable(); }
  void End(HouseEndType endType) { _end.OnNext(endType); }
  std::vector<StageData> started;

 private:
  engine::rx::Subject<HouseEndType> _end;
};

// Scene files in a resource root of the test's own.
class SceneFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ComponentRegistry::Global().Register<FlowTestHouse>("FlowTestHouse");
    RegisterFlowComponents(engine::ComponentRegistry::Global());
    _previousRoot = engine::Resources::Root();
    _root = fs::temp_directory_path() /
            ("dusk_flow_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(_root);
    fs::create_directories(_root / "scenes");
    Write("House_Test",
          R"([{"name": "Floor"},
              {"name": "HouseRoot", "children": [
                {"name": "Cameras", "children": [{"name": "Main", "tag": "MainCamera"}]},
                {"name": "Controller", "active": false,
                 "components": [{"type": "FlowTestHouse"}]}]}])");
    Write("House_Other", R"([{"name": "Root", "components": [{"type": "FlowTestHouse"}]}])");
    Write("Broken", R"([{"name": "Root", "components": )");
    Write("NoController", R"([{"name": "Empty"}])");
    Write(
        "UnknownType",
        R"([{"name": "Root", "components": [{"type": "NoSuchThing"}, {"type": "FlowTestHouse"}]}])");
    Write("WorldMap", R"([{"name": "WorldMap", "components": [{"type": "PlaceholderWorldMap"}]}])");
    WriteCatalogue(
        "world,house_id,scene_name,repeatable,bonus\n"
        "1,1,House_Test,0,0\n1,2,House_Other,1,0\n1,3,House_Test,1,0\n");
    // The launch also reads the bundled configuration, the stage list and the monster records.
    for (const char* shipped :
         {"remote_config_defaults.json", "stage_data.json", "MonsterInfo.json"})
      fs::copy_file(fs::path(DUSK_SOURCE_DIR) / "resources" / shipped, _root / shipped);
    engine::Resources::SetRoot(_root.string());
    engine::Templates::ClearCache();
  }
  void TearDown() override {
    engine::Resources::SetRoot(_previousRoot);
    engine::Templates::ClearCache();
    fs::remove_all(_root);
  }
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(_root / "scenes" / (name + ".json")) << text;
  }
  void WriteCatalogue(const std::string& text) {
    std::ofstream(_root / "house_scene_data.csv") << text;
  }

  // Frames until `done` holds; false when it never does within `maxFrames`.
  bool RunUntil(const std::function<bool()>& done, int maxFrames = 20) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      _engine.Frame();
    }
    return done();
  }

  fs::path _root;
  std::string _previousRoot;
  engine::StoreDatabase _db;  // outlives the engine, as the game's store does
  engine::LogCapture _log;
  engine::Engine _engine;
};

class SceneLoaderTest : public SceneFiles {
 protected:
  void SetUp() override {
    SceneFiles::SetUp();
    _loader = &_engine.PersistentScene().CreateObject("SceneLoader").AddComponent<SceneLoader>();
    _catalogue.Initialize();
    _loader->Initialize(_catalogue);
    _loader->OnHouseLoaded().Subscribe(
        [this](const HouseSceneObjects& o) { _houses.push_back(o); });
    _loader->OnWorldMapLoaded().Subscribe([this](IWorldMap* const& m) { _maps.push_back(m); });
  }
  size_t ScenesOnTop() const { return _engine.Scenes().size() - 1; }

  HouseMetaDataProvider _catalogue;
  SceneLoader* _loader = nullptr;
  std::vector<HouseSceneObjects> _houses;
  std::vector<IWorldMap*> _maps;
};

TEST_F(SceneLoaderTest, AHouseLoadsOnTheNextFrameWithItsControllerAndCamera) {
  _loader->LoadHouse(3);
  EXPECT_TRUE(_houses.empty());
  EXPECT_TRUE(_loader->IsLoading());
  _engine.Frame();
  ASSERT_EQ(_houses.size(), 1u);
  const HouseSceneObjects& house = _houses[0];
  ASSERT_TRUE(house.IsCompleted());  // found on an inactive object
  auto* controller = dynamic_cast<FlowTestHouse*>(house.HousePlayController.Get());
  ASSERT_NE(controller, nullptr);
  EXPECT_EQ(controller->gameObject().Name(), "Controller");
  ASSERT_TRUE(house.MainCamera);
  EXPECT_EQ(house.MainCamera->Name(), "Main");
  EXPECT_EQ(_engine.ActiveScene().Name(), "House_Test");
  EXPECT_EQ(_loader->CurrentScene(), &_engine.ActiveScene());
  EXPECT_EQ(ScenesOnTop(), 1u);
  EXPECT_TRUE(_log.Contains(engine::LogLevel::Info, "House 3 loaded"));
}

TEST_F(SceneLoaderTest, EachLoadReplacesTheSceneOnTop) {
  _loader->LoadHouse(1);
  _engine.Frame();
  ASSERT_EQ(_houses.size(), 1u);
  engine::Handle<IHousePlayController> first = _houses[0].HousePlayController;

  _loader->LoadWorldMap();
  EXPECT_EQ(_loader->CurrentScene(), nullptr);  // the house is on its way out at once
  _engine.Frame();
  EXPECT_FALSE(first);
  // The map is announced by its scene once it has started, not by the load itself.
  EXPECT_TRUE(_maps.empty());
  ASSERT_TRUE(RunUntil([&] { return !_maps.empty(); }, 3));
  ASSERT_EQ(_maps.size(), 1u);
  ASSERT_NE(_maps[0], nullptr);
  EXPECT_EQ(_engine.ActiveScene().Name(), "WorldMap");
  EXPECT_EQ(ScenesOnTop(), 1u);
  auto* map = dynamic_cast<PlaceholderWorldMap*>(_maps[0]);
  ASSERT_NE(map, nullptr);
  engine::Handle<engine::Component> mapHandle = map->GetHandle();

  _loader->LoadHouse(2);
  _engine.Frame();
  EXPECT_FALSE(mapHandle);
  ASSERT_EQ(_houses.size(), 2u);
  auto* second = dynamic_cast<FlowTestHouse*>(_houses[1].HousePlayController.Get());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->gameObject().Name(), "Root");
  EXPECT_EQ(_engine.ActiveScene().Name(), "House_Other");
  EXPECT_EQ(ScenesOnTop(), 1u);
  EXPECT_EQ(_log.Count(engine::LogLevel::Error), 0);
}

struct HouseSceneCase {
  int house;
  const char* scene;  // empty: none is known
};

TEST_F(SceneLoaderTest, TheCatalogueNamesEachHousesSceneAndHousesBeyondItReuseRepeatableOnes) {
  // Houses 2 (House_Other) and 3 (House_Test) are the repeatable ones.
  ASSERT_EQ(_loader->RepeatableHouses(), (std::vector<int>{2, 3}));
  const HouseSceneCase cases[] = {
      {1, "House_Test"}, {2, "House_Other"}, {3, "House_Test"}, {0, ""}, {-4, ""},
  };
  for (const HouseSceneCase& c : cases) {
    SCOPED_TRACE(c.house);
    _log.Clear();
    _houses.clear();
    _loader->LoadHouse(c.house);
    _engine.Frame();
    ASSERT_EQ(_houses.size(), 1u);  // a load always completes
    if (*c.scene) {
      EXPECT_EQ(_engine.ActiveScene().Name(), c.scene);
      EXPECT_TRUE(_houses[0].IsCompleted());
      EXPECT_EQ(_log.Count(engine::LogLevel::Error), 0);
    } else {
      EXPECT_FALSE(_houses[0].IsCompleted());
      EXPECT_TRUE(_log.Contains(engine::LogLevel::Error,
                                engine::Format("No scene is known for house {0}", c.house)));
    }
  }
  // Beyond the catalogue the houses go round the two repeatable scenes, each in turn.
  std::vector<std::string> beyond;
  for (int house = 4; house <= 9; ++house) beyond.push_back(_loader->GetSceneIndex(house));
  for (size_t i = 0; i < beyond.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(beyond[i] == "House_Other" || beyond[i] == "House_Test");
    if (i >= 1) {
      EXPECT_NE(beyond[i], beyond[i - 1]);
    }
  }
  // The same house maps to the same scene on every run.
  SceneLoader& another =
      _engine.PersistentScene().CreateObject("Another").AddComponent<SceneLoader>();
  another.Initialize(_catalogue);
  std::vector<std::string> scenes;
  another.OnHouseLoaded().Subscribe(
      [&](const HouseSceneObjects&) { scenes.push_back(_engine.ActiveScene().Name()); });
  another.LoadHouse(1001);
  _engine.Frame();
  EXPECT_EQ(scenes, std::vector<std::string>{_loader->GetSceneIndex(1001)});
  for (int house = 4; house <= 9; ++house)
    EXPECT_EQ(another.GetSceneIndex(house), beyond[static_cast<size_t>(house - 4)]);
}

TEST_F(SceneLoaderTest, WithoutRepeatableHousesHousesBeyondTheCatalogueReuseAnyListedHouse) {
  WriteCatalogue("world,house_id,scene_name,repeatable,bonus\n1,1,House_Other,0,0\n");
  HouseMetaDataProvider onlyOne;
  onlyOne.Initialize();
  _loader->Initialize(onlyOne);
  EXPECT_TRUE(_log.Contains(engine::LogLevel::Warning, "no repeatable house"));
  _loader->LoadHouse(2);
  _engine.Frame();
  ASSERT_EQ(_houses.size(), 1u);
  EXPECT_TRUE(_houses[0].IsCompleted());
  EXPECT_EQ(_engine.ActiveScene().Name(), "House_Other");

  HouseMetaDataProvider empty;
  empty.InitializeFromText("world,house_id,scene_name,repeatable,bonus\n", "empty table");
  _loader->Initialize(empty);
  _log.Clear();
  _loader->LoadHouse(1);
  _engine.Frame();
  ASSERT_EQ(_houses.size(), 2u);
  EXPECT_FALSE(_houses[1].IsCompleted());
  EXPECT_TRUE(_log.Contains(engine::LogLevel::Error, "No scene is known for house 1"));
}

struct BrokenSceneCase {
  const char* scene;
  bool controllerFound;
  const char* error;
};

TEST_F(SceneLoaderTest, BrokenOrMissingScenesAreReportedAndTheLoadStillCompletes) {
  const BrokenSceneCase cases[] = {
      {"Nowhere", false, "Scene \"Nowhere\" for house 1 did not load cleanly"},
      {"Broken", false, "Scene \"Broken\" for house 1 did not load cleanly"},
      {"NoController", false, "Scene \"NoController\" of house 1 holds no house play controller"},
      {"UnknownType", true, "Scene \"UnknownType\" for house 1 did not load cleanly"},
  };
  for (const BrokenSceneCase& c : cases) {
    SCOPED_TRACE(c.scene);
    _houses.clear();
    _log.Clear();
    WriteCatalogue(std::string("world,house_id,scene_name,repeatable,bonus\n1,1,") + c.scene +
                   ",0,0\n");
    HouseMetaDataProvider catalogue;
    catalogue.Initialize();
    _loader->Initialize(catalogue);
    _loader->LoadHouse(1);
    _engine.Frame();
    ASSERT_EQ(_houses.size(), 1u);
    EXPECT_EQ(_houses[0].IsCompleted(), c.controllerFound);
    EXPECT_TRUE(_log.Contains(engine::LogLevel::Error, c.error));
    EXPECT_EQ(ScenesOnTop(), 1u);
  }

  _loader->SetWorldMapSceneName("NoMapHere");
  _loader->LoadWorldMap();
  _engine.Frame();
  ASSERT_EQ(_maps.size(), 1u);
  EXPECT_EQ(_maps[0], nullptr);
  EXPECT_TRUE(_log.Contains(engine::LogLevel::Error, "Scene \"NoMapHere\" holds no world map"));
}

TEST_F(SceneLoaderTest, OnlyTheLastOfTwoPendingLoadsCompletes) {
  _loader->LoadHouse(1);
  _loader->LoadWorldMap();
  EXPECT_TRUE(_log.Contains(engine::LogLevel::Warning, "only the last one completes"));
  _engine.RunFrames(2);
  EXPECT_TRUE(_houses.empty());
  EXPECT_EQ(_maps.size(), 1u);
  EXPECT_EQ(ScenesOnTop(), 1u);
}

// ---------------------------------------------------------------- the persistent root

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

  ASSERT_TRUE(RunUntilAnotherHouseStarted({}));
  FlowTestHouse* first = CurrentHouse();
  EXPECT_EQ(first->started, (std::vector<StageData>{{2, 1, true}}));
  EXPECT_EQ(State(root), "Playing");
  EXPECT_FALSE(root.LoadingScreen()->IsShown());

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
