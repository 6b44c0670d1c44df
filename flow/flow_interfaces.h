#pragma once
// What the top-level game flow knows of the rest of the game: six small interfaces. The
// launcher, loading screen and scene loader belong to the launch code, the stage data to
// progress, the house play controller to the house scene and the world map to its scene.
#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/rx/rx.h"
#include "framework/shared_types.h"

namespace dusk {

class IHousePlayController {
 public:
  virtual ~IHousePlayController() = default;
  virtual void StartHouse(const StageData& stage) = 0;
  // Emits once the house has ended, and how.
  virtual engine::rx::Observable<HouseEndType> OnHouseEnd() const = 0;
};

class IWorldMap {
 public:
  virtual ~IWorldMap() = default;
  virtual void Initialize(const OpenWorldMapParameter& parameter) = 0;
  // The id of the house the player chose to enter.
  virtual engine::rx::Observable<int> OnEnterHouse() const = 0;
};

class ILauncher {
 public:
  virtual ~ILauncher() = default;
  virtual void Launch() = 0;
  virtual engine::rx::Observable<engine::rx::Unit> OnComplete() const = 0;
};

class ILoadingScreen {
 public:
  virtual ~ILoadingScreen() = default;
  // Showing while shown is harmless.
  virtual void Show() = 0;
  virtual void Hide() = 0;
};

// What the flow needs from a loaded house scene.
struct HouseSceneObjects {
  engine::Handle<IHousePlayController> HousePlayController;  // may be empty
  engine::Handle<engine::GameObject> MainCamera;             // may be empty

  bool IsCompleted() const { return HousePlayController.IsAlive(); }
  // Fills what is missing from one root object of the scene: the first component that is a
  // house play controller on it or below it, inactive ones included, and `mainCamera` when no
  // camera is set.
  void Search(engine::GameObject& root, engine::Handle<engine::GameObject> mainCamera = {});
};

class ISceneLoader {
 public:
  virtual ~ISceneLoader() = default;
  // Unloads the current house or map scene and loads the scene of `house`.
  virtual void LoadHouse(int house) = 0;
  // Emits once per completed LoadHouse.
  virtual engine::rx::Observable<HouseSceneObjects> OnHouseLoaded() const = 0;
  virtual void LoadWorldMap() = 0;
  // Emits once per completed LoadWorldMap, when the map is ready.
  virtual engine::rx::Observable<IWorldMap*> OnWorldMapLoaded() const = 0;
};

class IStageDataProvider {
 public:
  virtual ~IStageDataProvider() = default;
  virtual StageData GetCurrentStage() const = 0;
  virtual void OverrideStage(int house, int wave) = 0;
  virtual int FrontierHouseId() const = 0;
  // Whether `house` is at or beyond the frontier house.
  virtual bool IsFrontierHouse(int house) const = 0;
};

}  // namespace dusk
