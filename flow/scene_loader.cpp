#include "flow/scene_loader.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/nav/nav_mesh_service.h"
#include "engine/resources/template.h"
#include "flow/progress/house_meta_data_provider.h"
#include "framework/event_bus.h"
#include "framework/game_events.h"

namespace dusk {

namespace {

engine::GameObject* FindTagged(engine::GameObject& obj, std::string_view tag) {
  if (obj.IsDestroying() || !obj.ActiveInHierarchy()) return nullptr;
  if (obj.CompareTag(tag)) return &obj;
  for (engine::Transform* child : obj.transform().Children())
    if (engine::GameObject* found = FindTagged(child->gameObject(), tag)) return found;
  return nullptr;
}

engine::Handle<engine::GameObject> FindMainCamera(const engine::Scene& scene) {
  for (engine::Transform* root : scene.RootObjects())
    if (engine::GameObject* camera = FindTagged(root->gameObject(), SceneLoader::MAIN_CAMERA_TAG))
      return camera->GetHandle();
  return {};
}

}  // namespace

engine::Scene* SceneLoader::CurrentScene() const {
  if (!_currentScene) return nullptr;
  // The scene may have been unloaded by someone else, and then freed.
  for (const auto& scene : gameObject().GetEngine().Scenes())
    if (scene.get() == _currentScene && scene->IsLoaded()) return _currentScene;
  return nullptr;
}

void SceneLoader::Initialize(const HouseMetaDataProvider& catalogue) {
  _stageSceneIndices.clear();
  _repeatableHouses.clear();
  const std::vector<HouseMetaData>& houses = catalogue.GetEveryHouseMetaDatas();
  _catalogueSize = static_cast<int>(houses.size());
  for (const HouseMetaData& house : houses) {
    _stageSceneIndices[house.houseId] = house.sceneName;
    if (house.repeatable) _repeatableHouses.push_back(house.houseId);
  }
  std::vector<int> ids;
  for (const HouseMetaData& house : houses) ids.push_back(house.houseId);
  std::sort(ids.begin(), ids.end());
  const std::vector<int> lastHouses(
      ids.end() - std::min<std::ptrdiff_t>(LAST_HOUSES_AVOIDED, std::ssize(ids)), ids.end());

  std::vector<int> pool = _repeatableHouses;
  if (pool.empty() && !ids.empty()) {
    // A catalogue must mark houses it may reuse; rather than leave every later house without
    // a scene, reuse any of them.
    engine::Log::Warning(
        "[SceneLoader] The catalogue has no repeatable house; houses beyond it reuse any house");
    for (const HouseMetaData& house : houses) pool.push_back(house.houseId);
  } else if (!pool.empty() && std::ssize(pool) < 2 * LAST_HOUSES_AVOIDED) {
    engine::Log::Info(engine::Format(
        "[SceneLoader] Only {0} repeatable house(s): the first houses beyond the catalogue may "
        "repeat the last ones played",
        pool.size()));
  }
  _randomSelector.emplace(std::move(pool), lastHouses);
}

std::string SceneLoader::GetSceneIndex(int house) const {
  if (auto it = _stageSceneIndices.find(house); it != _stageSceneIndices.end()) return it->second;
  if (house < 1 || !_randomSelector || _randomSelector->Pool().empty()) return {};
  // House N + 1 of a catalogue of N houses reuses pool[0], N + 2 pool[1], and so on round.
  const int reused =
      _randomSelector->SelectRandom(static_cast<int64_t>(house) - _catalogueSize - 1);
  auto it = _stageSceneIndices.find(reused);
  return it == _stageSceneIndices.end() ? std::string() : it->second;
}

void SceneLoader::LoadHouse(int house) { Ask(Request::House, house); }

void SceneLoader::LoadWorldMap() { Ask(Request::WorldMap, 0); }

void SceneLoader::Ask(Request request, int house) {
  if (_request != Request::None)
    engine::Log::Warning(
        "[SceneLoader] A load was asked for while another was pending; only the last one "
        "completes");
  _mapReady.Clear();
  UnloadCurrent();
  _request = request;
  _requestHouse = house;
  _requestFrame = gameObject().GetEngine().Time().frameCount;
}

void SceneLoader::UnloadCurrent() {
  if (engine::Scene* scene = CurrentScene()) gameObject().GetEngine().UnloadScene(*scene);
  _currentScene = nullptr;
}

void SceneLoader::Update() {
  if (_request == Request::None) return;
  // The unloaded scene goes at the end of the frame it was asked in; the new one comes after.
  if (gameObject().GetEngine().Time().frameCount <= _requestFrame) return;
  const Request request = _request;
  _request = Request::None;
  if (request == Request::House)
    CompleteHouse(_requestHouse);
  else
    CompleteWorldMap();
}

engine::Scene& SceneLoader::BuildScene(const std::string& name, const std::string& what) {
  engine::Engine& engine = gameObject().GetEngine();
  engine::Scene& scene = engine.CreateScene(name);
  engine::ContentReport report;
  if (!engine::LoadSceneContent(scene, name, &report)) {
    engine::Log::Error(engine::Format(
        "[SceneLoader] Scene \"{0}\" for {1} did not load cleanly ({2} error(s)); first: {3}", name,
        what, report.errors.size(),
        report.errors.empty() ? std::string("unknown") : report.errors.front()));
  }
  engine.SetActiveScene(scene);
  _currentScene = &scene;
  return scene;
}

void SceneLoader::CompleteHouse(int house) {
  const std::string name = GetSceneIndex(house);
  if (name.empty())
    engine::Log::Error(engine::Format("[SceneLoader] No scene is known for house {0}", house));
  engine::Scene& scene = BuildScene(name, engine::Format("house {0}", house));
  // Visitors ask for paths from their first step, so the house's navigation mesh is built
  // before anyone is told the house is there.
  gameObject().GetEngine().Service<engine::NavMeshService>().BuildForScene(scene);
  if (_houseSceneBinder) _houseSceneBinder(scene, house);
  HouseSceneObjects objects;
  engine::Handle<engine::GameObject> camera = FindMainCamera(scene);
  for (engine::Transform* root : scene.RootObjects()) {
    objects.Search(root->gameObject(), camera);
    if (objects.IsCompleted()) break;
  }
  if (objects.IsCompleted())
    engine::Log::Info(
        engine::Format("[SceneLoader] House {0} loaded (scene \"{1}\")", house, name));
  else
    engine::Log::Error(engine::Format(
        "[SceneLoader] Scene \"{0}\" of house {1} holds no house play controller", name, house));
  _onHouseCamera.OnNext(objects.MainCamera);
  _onHouseLoaded.OnNext(objects);
}

void SceneLoader::CompleteWorldMap() {
  // Heard before the scene is built: its root may announce the map as soon as it starts.
  _mapReady.Clear();
  _mapReady.Add(
      EventBus::GetSubject<WorldMapReady>().First().Subscribe([this](const WorldMapReady& ready) {
        engine::Log::Info(
            engine::Format("[SceneLoader] World map ready (scene \"{0}\")", _worldMapScene));
        _onWorldMapLoaded.OnNext(ready.worldMap);
      }));
  engine::Scene& scene = BuildScene(_worldMapScene, "the world map");
  if (!scene.FindObjectOfType<IWorldMap>(true)) {
    // Nothing in the scene could ever announce a map; the flow goes on without one.
    _mapReady.Clear();
    engine::Log::Error(
        engine::Format("[SceneLoader] Scene \"{0}\" holds no world map", _worldMapScene));
    _onWorldMapLoaded.OnNext(nullptr);
  }
}

}  // namespace dusk
