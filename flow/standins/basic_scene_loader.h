#pragma once
// Swaps the house and world-map scenes in and out on top of the persistent scene. Real in
// what it does with scenes; a stand-in only in what it loads: the map is a placeholder scene
// that walks straight into the frontier house, and houses beyond the catalogue reuse the
// repeatable houses' scenes in catalogue order rather than from a shuffled pool.
//
// A load unloads the scene on top at once and builds the new one on the next frame, from
// resources/scenes/<name>.json. A missing or broken scene is reported and still completes
// the load, with what could be built: the flow must never wait forever on a load.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/rx/rx.h"
#include "flow/flow_interfaces.h"

namespace dusk {

class HouseMetaDataProvider;

class BasicSceneLoader final : public engine::Component, public ISceneLoader {
 public:
  static constexpr const char* WORLD_MAP_SCENE = "WorldMap_Placeholder";
  // Objects with this tag are the scene's camera.
  static constexpr const char* MAIN_CAMERA_TAG = "MainCamera";

  using HouseSceneNames = std::function<std::string(int house)>;

  // Which scene shows a house. Until set, no house has a scene.
  void SetHouseSceneNames(HouseSceneNames names) { _houseSceneNames = std::move(names); }
  // Scenes from the catalogue, which must outlive this component: a listed house has its
  // own; a house beyond the catalogue takes that of a repeatable house, the same one on every
  // run.
  void UseCatalogue(const HouseMetaDataProvider& catalogue);
  void SetWorldMapSceneName(std::string name) { _worldMapScene = std::move(name); }

  void LoadHouse(int house) override;
  engine::rx::Observable<HouseSceneObjects> OnHouseLoaded() const override {
    return _onHouseLoaded.AsObservable();
  }
  void LoadWorldMap() override;
  engine::rx::Observable<IWorldMap*> OnWorldMapLoaded() const override {
    return _onWorldMapLoaded.AsObservable();
  }

  // The house or map scene on top of the persistent scene; null while none is loaded.
  engine::Scene* CurrentScene() const;
  bool IsLoading() const { return _request != Request::None; }

  void Update() override;

 private:
  enum class Request { None, House, WorldMap };

  void Ask(Request request, int house);
  void UnloadCurrent();
  engine::Scene& BuildScene(const std::string& name, const std::string& what);
  void CompleteHouse(int house);
  void CompleteWorldMap();

  HouseSceneNames _houseSceneNames;
  std::string _worldMapScene = WORLD_MAP_SCENE;
  engine::rx::Subject<HouseSceneObjects> _onHouseLoaded;
  engine::rx::Subject<IWorldMap*> _onWorldMapLoaded;
  Request _request = Request::None;
  int _requestHouse = 0;
  int64_t _requestFrame = 0;
  engine::Scene* _currentScene = nullptr;  // checked against the engine's list before use
};

}  // namespace dusk
