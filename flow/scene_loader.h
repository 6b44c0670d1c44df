#pragma once
// Swaps the house and world-map scenes in and out on top of the persistent scene and maps
// house ids to scenes: a house of the catalogue has its own; a house beyond it reuses the
// scene of a repeatable house chosen by a fixed-seed selector, the same one on every run.
//
// A load unloads the scene on top at once and builds the new one on the next frame, from
// resources/scenes/<name>.json. A missing or broken scene is reported and still completes
// the load, with what could be built: the flow must never wait forever on a load.
//
// A house scene's own root is not started here (its play controller starts it); the loader
// only lets the persistent root hand the house its persistent collaborators before anyone
// hears that the house is there. The map scene's root starts by itself and announces its map
// with `WorldMapReady`, which is when a map load completes.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/rx/rx.h"
#include "flow/flow_interfaces.h"
#include "flow/random_selector.h"

namespace dusk {

class HouseMetaDataProvider;

class SceneLoader final : public engine::Component, public ISceneLoader {
 public:
  static constexpr const char* WORLD_MAP_SCENE = "WorldMap";
  // Objects with this tag are the scene's camera.
  static constexpr const char* MAIN_CAMERA_TAG = "MainCamera";
  // The highest house ids of the catalogue, which the first houses beyond it avoid.
  static constexpr int LAST_HOUSES_AVOIDED = 5;

  // Called with each house scene once it is built and before OnHouseLoaded.
  using HouseSceneBinder = std::function<void(engine::Scene& scene, int house)>;

  // Reads the catalogue's scenes. With no repeatable house every house of the catalogue may
  // be reused; with an empty catalogue no house has a scene. Again replaces what was read.
  void Initialize(const HouseMetaDataProvider& catalogue);
  void SetHouseSceneBinder(HouseSceneBinder binder) { _houseSceneBinder = std::move(binder); }
  void SetWorldMapSceneName(std::string name) { _worldMapScene = std::move(name); }

  // The scene that shows `house`; empty when none does (an empty catalogue, a house below 1).
  std::string GetSceneIndex(int house) const;
  const std::vector<int>& RepeatableHouses() const { return _repeatableHouses; }
  // Null before Initialize.
  const RandomSelector* Selector() const { return _randomSelector ? &*_randomSelector : nullptr; }

  void LoadHouse(int house) override;
  engine::rx::Observable<HouseSceneObjects> OnHouseLoaded() const override {
    return _onHouseLoaded.AsObservable();
  }
  void LoadWorldMap() override;
  engine::rx::Observable<IWorldMap*> OnWorldMapLoaded() const override {
    return _onWorldMapLoaded.AsObservable();
  }
  // The camera of each house scene loaded; nothing in the game listens yet.
  engine::rx::Observable<engine::Handle<engine::GameObject>> OnHouseCameraLoaded() const {
    return _onHouseCamera.AsObservable();
  }

  // The house or map scene on top of the persistent scene; null while none is loaded.
  engine::Scene* CurrentScene() const;
  bool IsLoading() const { return _request != Request::None; }

  void Update() override;
  void OnDestroy() override { _mapReady.Clear(); }

 private:
  enum class Request { None, House, WorldMap };

  void Ask(Request request, int house);
  void UnloadCurrent();
  engine::Scene& BuildScene(const std::string& name, const std::string& what);
  void CompleteHouse(int house);
  void CompleteWorldMap();

  std::map<int, std::string> _stageSceneIndices;
  std::vector<int> _repeatableHouses;
  std::optional<RandomSelector> _randomSelector;
  int _catalogueSize = 0;

  HouseSceneBinder _houseSceneBinder;
  std::string _worldMapScene = WORLD_MAP_SCENE;
  engine::rx::Subject<HouseSceneObjects> _onHouseLoaded;
  engine::rx::Subject<IWorldMap*> _onWorldMapLoaded;
  engine::rx::Subject<engine::Handle<engine::GameObject>> _onHouseCamera;
  engine::rx::CompositeDisposable _mapReady;
  Request _request = Request::None;
  int _requestHouse = 0;
  int64_t _requestFrame = 0;
  engine::Scene* _currentScene = nullptr;  // checked against the engine's list before use
};

}  // namespace dusk
