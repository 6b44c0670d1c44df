/*
 * Swaps one house or map scene at a time: a request unloads the scene on top, and an Update in a
 * later frame builds the next one and publishes what it found. One request is held, so a newer one
 * replaces a pending one. House scene names come from a lookup function that UseCatalogue
 * installs. Content errors and missing objects are logged and the result is still published, so
 * listeners are not left waiting.
 */
#include "flow/standins/basic_scene_loader.h"

#include <cstdint>
#include <string>
#include <vector>

#include "engine/nav/nav_mesh_service.h"

#include "engine/core/engine.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/resources/template.h"
#include "flow/progress/house_meta_data_provider.h"

namespace dusk {

namespace {

engine::GameObject* FindTagged(engine::GameObject& obj, std::string_view tag) {
  // An inactive or dying object hides its whole subtree, so a tagged camera under it is not found.
  if (obj.IsDestroying() || !obj.ActiveInHierarchy()) return nullptr;
  if (obj.CompareTag(tag)) return &obj;
  for (engine::Transform* child : obj.transform().Children())
    if (engine::GameObject* found = FindTagged(child->gameObject(), tag)) return found;
  return nullptr;
}

// The first match in root order wins, parents before their children; with no match the handle is
// empty.
engine::Handle<engine::GameObject> FindMainCamera(const engine::Scene& scene) {
  for (engine::Transform* root : scene.RootObjects())
    if (engine::GameObject* camera =
            FindTagged(root->gameObject(), BasicSceneLoader::MAIN_CAMERA_TAG))
      return camera->GetHandle();
  return {};
}

}  // namespace

engine::Scene* BasicSceneLoader::CurrentScene() const {
  if (!_currentScene) return nullptr;
  // The scene may have been unloaded by someone else, and then freed.
  for (const auto& scene : gameObject().GetEngine().Scenes())
    if (scene.get() == _currentScene && scene->IsLoaded()) return _currentScene;
  return nullptr;
}

// The lookup keeps a reference to the catalogue but its own copy of the repeatable scene names, so
// the catalogue must outlive its use here, and changes to its repeatable houses need another call.
void BasicSceneLoader::UseCatalogue(const HouseMetaDataProvider& catalogue) {
  std::vector<std::string> reusable;
  for (const HouseMetaData& house : catalogue.GetEveryHouseMetaDatas())
    if (house.repeatable) reusable.push_back(house.sceneName);
  const int64_t listed = static_cast<int64_t>(catalogue.GetEveryHouseMetaDatas().size());
  if (reusable.empty() && listed > 0)
    engine::Log::Warning(
        "[SceneLoader] The catalogue has no repeatable house: houses beyond it have no scene");
  _houseSceneNames = [&catalogue, reusable = std::move(reusable), listed](int house) {
    HouseMetaData data = catalogue.GetHouseMetaData(house);
    // The name returned here may be empty: for a house below 1, or when nothing is reusable.
    // CompleteHouse reports that.
    if (!data.sceneName.empty() || house < 1 || reusable.empty()) return data.sceneName;
    // House N + 1 of a catalogue of N houses takes the first repeatable scene, and so on round.
    const int64_t index = house - listed - 1;
    // With 10 houses listed and 3 reusable scenes, house 11 gives index 0 and house 14 gives 3 % 3
    // = 0, the first scene again. A listed house without a scene name gives a negative index
    // (house 9: -2), so the sign is dropped to keep the subscript in range.
    return reusable[static_cast<size_t>((index < 0 ? -index : index) %
                                        static_cast<int64_t>(reusable.size()))];
  };
}

void BasicSceneLoader::LoadHouse(int house) { Ask(Request::House, house); }

void BasicSceneLoader::LoadWorldMap() { Ask(Request::WorldMap, 0); }

void BasicSceneLoader::Ask(Request request, int house) {
  if (_request != Request::None)
    engine::Log::Warning(
        "[SceneLoader] A load was asked for while another was pending; only the last one "
        "completes");
  UnloadCurrent();
  _request = request;
  _requestHouse = house;
  // A request made in frame 40 is passed over by any Update still to run in frame 40 and is
  // completed in frame 41 at the earliest.
  _requestFrame = gameObject().GetEngine().Time().frameCount;
}

void BasicSceneLoader::UnloadCurrent() {
  if (engine::Scene* scene = CurrentScene()) gameObject().GetEngine().UnloadScene(*scene);
  // Cleared even when the scene was already gone, so a stale pointer is not kept.
  _currentScene = nullptr;
}

void BasicSceneLoader::Update() {
  if (_request == Request::None) return;
  // The unloaded scene goes at the end of the frame it was asked in; the new one comes after.
  if (gameObject().GetEngine().Time().frameCount <= _requestFrame) return;
  const Request request = _request;
  // Cleared before completing, so a load that a listener asks for during the notification stays
  // pending instead of being wiped afterwards.
  _request = Request::None;
  if (request == Request::House)
    CompleteHouse(_requestHouse);
  else
    CompleteWorldMap();
}

engine::Scene& BasicSceneLoader::BuildScene(const std::string& name, const std::string& what) {
  engine::Engine& engine = gameObject().GetEngine();
  engine::Scene& scene = engine.CreateScene(name);
  engine::ContentReport report;
  // A failed load does not stop here: the scene stays, becomes the active one and is returned with
  // whatever was built.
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

void BasicSceneLoader::CompleteHouse(int house) {
  const std::string name = _houseSceneNames ? _houseSceneNames(house) : std::string();
  if (name.empty())
    engine::Log::Error(engine::Format("[SceneLoader] No scene is known for house {0}", house));
  engine::Scene& scene = BuildScene(name, engine::Format("house {0}", house));
  // Visitors ask for paths from their first step, so the house's navigation mesh is built
  // before anyone is told the house is there.
  gameObject().GetEngine().Service<engine::NavMeshService>().BuildForScene(scene);
  HouseSceneObjects objects;
  // Looked up across all roots first, since the camera may sit under a different root from the one
  // that completes the search below.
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
  _onHouseLoaded.OnNext(objects);
}

void BasicSceneLoader::CompleteWorldMap() {
  // The map is taken straight from the built scene, so the load completes within this call.
  engine::Scene& scene = BuildScene(_worldMapScene, "the world map");
  IWorldMap* map = scene.FindObjectOfType<IWorldMap>(true);
  if (map)
    engine::Log::Info(
        engine::Format("[SceneLoader] World map loaded (scene \"{0}\")", _worldMapScene));
  else
    engine::Log::Error(
        engine::Format("[SceneLoader] Scene \"{0}\" holds no world map", _worldMapScene));
  // Sent with null when the scene holds no map, so listeners must check the pointer.
  _onWorldMapLoaded.OnNext(map);
}

}  // namespace dusk
