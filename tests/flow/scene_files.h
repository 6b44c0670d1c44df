#pragma once
// Scene files in a resource root of the test's own, and a house play controller that those
// scenes can name, for the tests of the scene loader and the persistent composition root.
#include <gtest/gtest.h>

#include <unistd.h>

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
#include "flow/flow_interfaces.h"

namespace dusk::testing {

namespace fs = std::filesystem;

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

}  // namespace dusk::testing
