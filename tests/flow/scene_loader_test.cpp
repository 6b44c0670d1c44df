// The scene loader on real scene files with the house catalogue: loads replace the scene on
// top, each house finds its scene (houses beyond the catalogue reuse repeatable ones, the same
// way on every run), and broken or missing scenes are reported while the load still completes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/format.h"
#include "flow/progress/house_meta_data_provider.h"
#include "flow/scene_loader.h"
#include "flow/standins/placeholder_world_map.h"
#include "tests/flow/scene_files.h"

namespace dusk {
namespace {

using testing::FlowTestHouse;
using testing::SceneFiles;

// Gathers every announcement of the loader into _houses and _maps, so a test can count completions
// as well as look at them. The loader itself sits in the persistent scene and therefore stays
// alive while the scenes above it are swapped.
class SceneLoaderTest : public SceneFiles {
 protected:
  void SetUp() override {
    SceneFiles::SetUp();
    _loader = &_engine.PersistentScene().CreateObject("SceneLoader").AddComponent<SceneLoader>();
    _catalogue.Initialize();
    // The catalogue is filled first because the loader already looks through it in Initialize: the
    // warning about missing repeatable houses comes from there, before any load.
    _loader->Initialize(_catalogue);
    _loader->OnHouseLoaded().Subscribe(
        [this](const HouseSceneObjects& o) { _houses.push_back(o); });
    _loader->OnWorldMapLoaded().Subscribe([this](IWorldMap* const& m) { _maps.push_back(m); });
  }
  // Scenes() counts the persistent scene too, so one is taken off: a result of 1 means that
  // exactly one loaded scene is present.
  size_t ScenesOnTop() const { return _engine.Scenes().size() - 1; }

  HouseMetaDataProvider _catalogue;
  // Owned by its game object in the persistent scene, not by the fixture.
  SceneLoader* _loader = nullptr;
  std::vector<HouseSceneObjects> _houses;
  // May hold null: a world map load that finds no map is announced that way.
  std::vector<IWorldMap*> _maps;
};

TEST_F(SceneLoaderTest, AHouseLoadsOnTheNextFrameWithItsControllerAndCamera) {
  _loader->LoadHouse(3);
  // LoadHouse only starts the load; nothing is announced until a frame has run.
  EXPECT_TRUE(_houses.empty());
  EXPECT_TRUE(_loader->IsLoading());
  _engine.Frame();
  ASSERT_EQ(_houses.size(), 1u);
  const HouseSceneObjects& house = _houses[0];
  ASSERT_TRUE(house.IsCompleted());  // found on an inactive object
  // The handle is typed to the interface, so the cast is needed to reach the component's game
  // object.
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
  // A handle, unlike a raw pointer, can be asked after the house is gone: it then tests false.
  engine::Handle<IHousePlayController> first = _houses[0].HousePlayController;

  _loader->LoadWorldMap();
  EXPECT_EQ(_loader->CurrentScene(), nullptr);  // the house is on its way out at once
  _engine.Frame();
  EXPECT_FALSE(first);
  // The map is announced by its scene once it has started, not by the load itself.
  EXPECT_TRUE(_maps.empty());
  // Waits for the announcement instead of counting on an exact frame, since the map speaks up only
  // after its own start.
  ASSERT_TRUE(RunUntil([&] { return !_maps.empty(); }, 3));
  ASSERT_EQ(_maps.size(), 1u);
  ASSERT_NE(_maps[0], nullptr);
  EXPECT_EQ(_engine.ActiveScene().Name(), "WorldMap");
  EXPECT_EQ(ScenesOnTop(), 1u);
  auto* map = dynamic_cast<PlaceholderWorldMap*>(_maps[0]);
  ASSERT_NE(map, nullptr);
  // Taken while the map is alive; the raw pointer must not be used once the next load has replaced
  // the scene.
  engine::Handle<engine::Component> mapHandle = map->GetHandle();

  _loader->LoadHouse(2);
  _engine.Frame();
  EXPECT_FALSE(mapHandle);
  // _houses is not cleared in between, so the second house is at index 1.
  ASSERT_EQ(_houses.size(), 2u);
  auto* second = dynamic_cast<FlowTestHouse*>(_houses[1].HousePlayController.Get());
  ASSERT_NE(second, nullptr);
  // House_Other keeps its controller on "Root" and House_Test on "Controller", so the loader can't
  // be relying on one object name.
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
  // House 1 is listed but not repeatable, and shares House_Test with house 3. Numbers below 1 are
  // not wrapped round to a repeatable house: they have no scene.
  const HouseSceneCase cases[] = {
      {1, "House_Test"}, {2, "House_Other"}, {3, "House_Test"}, {0, ""}, {-4, ""},
  };
  for (const HouseSceneCase& c : cases) {
    SCOPED_TRACE(c.house);
    // Log and list start empty in each round, so the counts below belong to this house alone.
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
  // Only asks for names and loads nothing. Despite its name, GetSceneIndex gives the scene's name.
  for (int house = 4; house <= 9; ++house) beyond.push_back(_loader->GetSceneIndex(house));
  for (size_t i = 0; i < beyond.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(beyond[i] == "House_Other" || beyond[i] == "House_Test");
    // Which of the two scenes comes first is left open; with two in turn, it is enough that
    // neighbours differ.
    if (i >= 1) {
      EXPECT_NE(beyond[i], beyond[i - 1]);
    }
  }
  // The same house maps to the same scene on every run.
  SceneLoader& another =
      _engine.PersistentScene().CreateObject("Another").AddComponent<SceneLoader>();
  // A second loader with the same catalogue stands for another run: it shares no component state
  // with the first and must still choose the same scenes.
  another.Initialize(_catalogue);
  std::vector<std::string> scenes;
  // Reads the active scene inside the callback, so the new scene has to be active before the house
  // is announced.
  another.OnHouseLoaded().Subscribe(
      [&](const HouseSceneObjects&) { scenes.push_back(_engine.ActiveScene().Name()); });
  another.LoadHouse(1001);
  _engine.Frame();
  EXPECT_EQ(scenes, std::vector<std::string>{_loader->GetSceneIndex(1001)});
  // beyond[0] belongs to house 4, so house 9 is compared with beyond[5].
  for (int house = 4; house <= 9; ++house)
    EXPECT_EQ(another.GetSceneIndex(house), beyond[static_cast<size_t>(house - 4)]);
}

TEST_F(SceneLoaderTest, WithoutRepeatableHousesHousesBeyondTheCatalogueReuseAnyListedHouse) {
  // One row only: house 1 opens House_Other and its repeatable column is 0.
  WriteCatalogue("world,house_id,scene_name,repeatable,bonus\n1,1,House_Other,0,0\n");
  HouseMetaDataProvider onlyOne;
  onlyOne.Initialize();
  // The same loader can be given a new catalogue at any time between loads; the one from SetUp no
  // longer counts.
  _loader->Initialize(onlyOne);
  EXPECT_TRUE(_log.Contains(engine::LogLevel::Warning, "no repeatable house"));
  // House 2 is not in the table, and with a single listed house the choice can only fall on
  // House_Other.
  _loader->LoadHouse(2);
  _engine.Frame();
  ASSERT_EQ(_houses.size(), 1u);
  EXPECT_TRUE(_houses[0].IsCompleted());
  EXPECT_EQ(_engine.ActiveScene().Name(), "House_Other");

  HouseMetaDataProvider empty;
  // A header without rows leaves nothing to reuse, so even house 1 ends in an error.
  empty.InitializeFromText("world,house_id,scene_name,repeatable,bonus\n", "empty table");
  _loader->Initialize(empty);
  // Cleared after Initialize, so the error checked below must come from the load.
  _log.Clear();
  _loader->LoadHouse(1);
  _engine.Frame();
  ASSERT_EQ(_houses.size(), 2u);
  EXPECT_FALSE(_houses[1].IsCompleted());
  EXPECT_TRUE(_log.Contains(engine::LogLevel::Error, "No scene is known for house 1"));
}

// An error and a found controller don't exclude each other: the UnknownType scene is reported as
// not clean and still delivers its controller.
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
    // Holds for a scene that could not be loaded as well, so a failure neither leaves the old
    // scene behind nor stacks up another.
    EXPECT_EQ(ScenesOnTop(), 1u);
  }

  _loader->SetWorldMapSceneName("NoMapHere");
  _loader->LoadWorldMap();
  _engine.Frame();
  // With no map to announce itself, the load does it with a null entry, so whoever waits for a map
  // still gets an answer.
  ASSERT_EQ(_maps.size(), 1u);
  EXPECT_EQ(_maps[0], nullptr);
  EXPECT_TRUE(_log.Contains(engine::LogLevel::Error, "Scene \"NoMapHere\" holds no world map"));
}

TEST_F(SceneLoaderTest, OnlyTheLastOfTwoPendingLoadsCompletes) {
  _loader->LoadHouse(1);
  _loader->LoadWorldMap();
  // The warning is given by the second call itself, before any frame has run.
  EXPECT_TRUE(_log.Contains(engine::LogLevel::Warning, "only the last one completes"));
  // The house load is dropped without an announcement, not even an incomplete one. Two frames
  // leave the map time to start and announce itself.
  _engine.RunFrames(2);
  EXPECT_TRUE(_houses.empty());
  EXPECT_EQ(_maps.size(), 1u);
  EXPECT_EQ(ScenesOnTop(), 1u);
}

// ---------------------------------------------------------------- the persistent root

}  // namespace
}  // namespace dusk
