/*
 * Gives placement tests a whole small house that runs on the engine's own frames, with recordings
 * in place of a real deck. The fixture's constructor builds it bottom up: screen sizes and camera,
 * slots loaded from JSON, monster services, and last the hand card bound to those services. A test
 * then drags by injecting pointer events, each followed by one frame, or puts a monster straight
 * on a slot. What happened is read back from the deck's `calls`, the card's `looks` and the
 * `names` gathered from the global event bus.
 */
#pragma once
// A small house for placing monsters by hand: a camera over the floor, three floor slots and
// a wall slot on the "DragPoint" layer, the game's monster templates with the house's monster
// manager, and a hand card on a phone-sized screen that a test drags with a finger through
// the engine's input layer. The deck only writes down what it is told.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "cards/deck/monster_deck_interfaces.h"
#include "cards/drag/deploy_effects.h"
#include "cards/drag/deployment_context.h"
#include "cards/drag/drag_card.h"
#include "cards/drag/drag_handler_monster.h"
#include "cards/drag/level_up_pointer_manager.h"
#include "cards/drag/monster_deployment_handler.h"
#include "cards/drag/remove_monster_controller.h"
#include "cards/dragpoint/drag_point_manager.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/resources/component_registry.h"
#include "engine/resources/template.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "framework/event_bus.h"
#include "framework/game_events.h"
#include "stage/house_interfaces.h"
#include "stage/monster/monster.h"
#include "stage/monster/monster_manager.h"
#include "stage/monster/monster_placement.h"
#include "stage/monster/monster_pool.h"
#include "stage/stage_components.h"

namespace deploytest {

using engine::Vec2;
using engine::Vec3;

// Shared by the UI system and the input layer, so an injected pointer position and a projected
// world point are in the same screen units.
inline constexpr Vec2 kPhone{540, 960};
inline constexpr int kBed = 1101;     // floor, merge levels 1 to 3
inline constexpr int kCarpet = 1201;  // floor
inline constexpr int kRing = 2501;    // wall

// Three calls leave a trace: returning cards, using a card and adding to the allowance. The others
// do nothing, and `IsCardLeft` stays true however many cards are used, so a test here can't run
// the hand empty.
class RecordingDeck final : public dusk::IMonsterDeck {
 public:
  // Nothing in this class emits on the subject, so a subscriber is never told that the cards are
  // played.
  engine::rx::Observable<engine::rx::Unit> OnEveryCardPlayed() const override {
    return _played.AsObservable();
  }
  void InitializeDeck(const std::vector<int>&) override {}
  void AcquireCard(int, int) override {}
  void ReturnToDeck(int monsterId, int count) override {
    calls.push_back("ReturnToDeck " + std::to_string(monsterId) + " " + std::to_string(count));
  }
  void UseCard(int cardId) override { calls.push_back("UseCard " + std::to_string(cardId)); }
  void ResetCards() override {}
  void SetMaxPlayableCount(int) override {}
  void AddPlayableCardCount(int count) override {
    calls.push_back("AddPlayableCardCount " + std::to_string(count));
  }
  bool IsCardLeft() const override { return true; }
  // Kept in call order across all three kinds, with arguments after a space: returning two beds
  // reads "ReturnToDeck 1101 2". Order between different calls can therefore be checked with one
  // comparison.
  std::vector<std::string> calls;

 private:
  engine::rx::Subject<engine::rx::Unit> _played;
};

class NotHunting final : public dusk::IStagePhaseProvider {
 public:
  bool IsHuntingPhase() const override { return false; }
};

// A hand card: its deck identifier and kind, and whether the finger holds it.
class TestCard final : public engine::Component, public dusk::IDragCard {
 public:
  // A play of this card reaches the recording deck as "UseCard 7"; it is the deck identifier that
  // is passed there, not the kind.
  int cardId = 7;
  int monsterId = kBed;
  std::vector<std::string> looks;
  int DeckCardId() const override { return cardId; }
  int MonsterId() const override { return monsterId; }
  // Looked up on each call, so the RectTransform has to sit on the same object as this component.
  // The fixture adds it before the card.
  engine::ui::RectTransform* Rect() const override {
    return gameObject().GetComponent<engine::ui::RectTransform>();
  }
  void Hold() override { looks.push_back("Hold"); }
  void Release() override { looks.push_back("Release"); }
};

// The deployment events in the order they went out.
class EventTrail {
 public:
  // Each handler captures `this`, so the subscriptions must not outlive the trail; the destructor
  // clears them, which also keeps one test's trail from hearing the next test on the shared bus.
  EventTrail() {
    using dusk::EventBus;
    _subs.Add(EventBus::GetSubject<dusk::BeginDragMonsterCard>().Subscribe(
        [this](const dusk::BeginDragMonsterCard& e) {
          names.push_back("BeginDragMonsterCard " + std::to_string(e.monsterId));
        }));
    _subs.Add(EventBus::GetSubject<dusk::CancelDragMonsterCard>().Subscribe(
        [this](const dusk::CancelDragMonsterCard&) { names.push_back("CancelDragMonsterCard"); }));
    _subs.Add(EventBus::GetSubject<dusk::MonsterMerged>().Subscribe(
        [this](const dusk::MonsterMerged& e) {
          names.push_back("MonsterMerged " + std::to_string(e.monsterId));
        }));
    _subs.Add(EventBus::GetSubject<dusk::MonsterDeployed>().Subscribe(
        [this](const dusk::MonsterDeployed&) { names.push_back("MonsterDeployed"); }));
    _subs.Add(EventBus::GetSubject<dusk::VibrationPeek>().Subscribe(
        [this](const dusk::VibrationPeek&) { names.push_back("VibrationPeek"); }));
    _subs.Add(EventBus::GetSubject<dusk::MonsterRemoved>().Subscribe(
        [this](const dusk::MonsterRemoved& e) {
          names.push_back("MonsterRemoved " + std::to_string(e.monsterId));
        }));
    _subs.Add(EventBus::GetSubject<dusk::MonsterSelected>().Subscribe(
        [this](const dusk::MonsterSelected& e) {
          names.push_back("MonsterSelected " + std::to_string(e.selectedMonsterId));
        }));
  }
  ~EventTrail() { _subs.Clear(); }
  // Compares the whole entry. Events recorded with a kind need it in the name: "MonsterMerged
  // 1101" can match, while "MonsterMerged" alone finds nothing.
  bool Has(const std::string& name) const {
    return std::find(names.begin(), names.end(), name) != names.end();
  }
  std::vector<std::string> names;

 private:
  engine::rx::CompositeDisposable _subs;
};

class DeploymentScene : public ::testing::Test {
 protected:
  DeploymentScene() {
    // The slots' JSON names its components by type string, so the types have to be registered
    // before the content is loaded.
    dusk::RegisterStageComponents(engine::ComponentRegistry::Global());
    // As a loaded house is: monsters made for it stand in it.
    e.SetActiveScene(scene);
    engine::ui::UiSystem::Of(e).SetScreenSize(kPhone);
    e.Service<engine::input::Input>().SetScreenSize(static_cast<int>(kPhone.x),
                                                    static_cast<int>(kPhone.y));

    engine::GameObject& cam = scene.CreateObject("MainCamera");
    cam.transform().SetPosition({0, 9, -7});
    // From 9 up and 7 back to a point 0.5 past the origin, the view drops 9 over 7.5 forward,
    // about 50 degrees down.
    cam.transform().LookAt({0, 0, 0.5f});
    camera = &cam.AddComponent<engine::render::Camera>();

    // Slots are authored content: the slots of this house are read as a scene would be.
    using nlohmann::json;
    // Builds one slot object with a flat 0.9 by 0.9 collider. Floor slots stand 2.5 apart, which
    // leaves 1.6 of bare floor between neighbours for a drag to cross or end on. The wall slot's
    // -90 about x turns its flat face towards the camera.
    auto slot = [](const std::string& name, const char* place, const Vec3& at, const Vec3& euler) {
      return json{{"name", name},
                  {"layer", engine::kLayerDragPoint},
                  {"transform", {{"position", {at.x, at.y, at.z}}, {"rotation", {euler.x, euler.y, euler.z}}}},
                  {"components",
                   {{{"type", "BoxCollider"}, {"fields", {{"size", {0.9, 0.1, 0.9}}}}},
                    {{"type", "DragPoint"}, {"fields", {{"locatePlaceType", place}}}}}}};
    };
    // The brace depth carries meaning: nlohmann reads a list made up only of string-keyed pairs as
    // an object and other lists as arrays. The extra pair around each component or child makes a
    // one-element array; without it the entry would become a plain object.
    const json house = {
        {"objects",
         {{{"name", "DragPoints"},
           {"components", {{{"type", "DragPointManager"}}}},
           {"children",
            {{{"name", "Group1"},
              {"components", {{{"type", "DragPointGroup"}}}},
              {"children",
               {slot("FloorA", "Floor", {-2.5f, 0, 0}, {0, 0, 0}),
                slot("FloorB", "Floor", {0, 0, 0}, {0, 0, 0}),
                slot("FloorC", "Floor", {2.5f, 0, 0}, {0, 0, 0}),
                slot("Wall", "Wall", {0, 1.5f, 3}, {-90, 0, 0})}}}}}}}}};
    engine::ContentReport report;
    EXPECT_TRUE(engine::LoadSceneContentJson(scene, house, "deployment house", &report));
    slots = scene.FindObjectOfType<dusk::DragPointManager>(true);
    // The paths repeat the names given in the JSON above. A renamed slot gives null here and fails
    // the check that follows.
    auto find = [this](const char* path) {
      engine::GameObject* obj = scene.Find(path);
      return obj ? obj->GetComponent<dusk::DragPoint>() : nullptr;
    };
    floorA = find("DragPoints/Group1/FloorA");
    floorB = find("DragPoints/Group1/FloorB");
    floorC = find("DragPoints/Group1/FloorC");
    wall = find("DragPoints/Group1/Wall");
    EXPECT_TRUE(slots && floorA && floorB && floorC && wall);
    e.Frame();
    slots->SetupDragPoints(1);

    pool.Initialize();
    // Each service is built on the one before: pool, manager, placement, then the three that take
    // the placement. Keep this order, since they are handed references to objects that must
    // already exist.
    monsterManager = std::make_unique<dusk::MonsterManager>(pool, nullptr, phase);
    placement = std::make_unique<dusk::MonsterPlacement>(*monsterManager);
    deployment = std::make_unique<dusk::MonsterDeploymentHandler>(*placement);
    pointers = std::make_unique<dusk::LevelUpPointerManager>(*placement, effects);
    remover = std::make_unique<dusk::RemoveMonsterController>(deck, *slots, *placement);
    // Holds bare pointers into the fixture, so it is filled only once the services exist, and
    // before the handler is bound.
    services = {.monsters = placement.get(),
                .deck = &deck,
                .deployment = deployment.get(),
                .effects = &effects};

    engine::GameObject& canvasObj = scene.CreateObject("Canvas");
    canvasObj.AddComponent<engine::ui::Canvas>();
    canvasObj.AddComponent<engine::ui::RectTransform>();
    engine::GameObject& cardObj = scene.CreateObject("Card", &canvasObj.transform());
    auto& rect = cardObj.AddComponent<engine::ui::RectTransform>();
    // Anchor and pivot both sit at the middle of the lower edge, so with offset 20 and size 140 by
    // 190 the card covers 20 to 210 in y and 70 to either side of the middle.
    rect.anchorMin = rect.anchorMax = {0.5f, 0};
    rect.pivot = {0.5f, 0};
    rect.anchoredPosition = {0, 20};
    rect.sizeDelta = {140, 190};
    cardObj.AddComponent<engine::ui::Image>();
    card = &cardObj.AddComponent<TestCard>();
    handler = &cardObj.AddComponent<dusk::DragHandler_Monster>();
    handler->Bind(services);
    e.Frame();
  }
  ~DeploymentScene() override {
    // The pointer manager goes before the monster manager is disposed, because it works through
    // the placement built on that manager. The remaining members follow in reverse order of
    // declaration.
    pointers.reset();
    monsterManager->Dispose();
  }

  // Where a point of the house shows on the phone.
  Vec2 ScreenOf(const Vec3& world) const {
    // The projected depth is dropped; a pointer event needs just x and y.
    const Vec3 p = engine::ui::WorldToScreenPoint(*camera, world);
    return {p.x, p.y};
  }
  Vec2 ScreenOf(const dusk::DragPoint& slot) const { return ScreenOf(slot.transform().Position()); }
  Vec2 CardCentre() const {
    const engine::ui::UiRect& r = card->Rect()->ScreenRect();
    return (r.min + r.max) * 0.5f;
  }

  // One frame per pointer event, as a finger gives them.
  void Send(engine::input::PointerKind kind, const Vec2& at) {
    // Pointer 0 each time, so press, moves and release belong to one finger. The frame after each
    // event lets the game react to every position instead of seeing several at once.
    e.Service<engine::input::Input>().InjectPointer({kind, 0, at});
    e.Frame();
  }
  // Picks the card up and carries it along `path` (screen points), without letting go.
  void PickUpAndCarry(const std::vector<Vec2>& path) {
    // Read once before the press, since the card's rect may change while it is dragged. An empty
    // `path` only presses the card.
    const Vec2 start = CardCentre();
    Send(engine::input::PointerKind::Down, start);
    for (const Vec2& p : path) Send(engine::input::PointerKind::Move, p);
  }
  void LetGo(const Vec2& at) { Send(engine::input::PointerKind::Up, at); }
  // Three frames in all: press at the card's centre, one move straight to `at`, release there. Use
  // the two steps separately to look at the state in mid-drag.
  void DragCardTo(const Vec2& at) {
    PickUpAndCarry({at});
    LetGo(at);
  }

  // A monster put down on a slot without a card, as a placed one stands.
  dusk::Monster& PlaceOn(dusk::DragPoint& slot, int kind, int level = 1) {
    // Kind and level must be ones the manager can supply, as the instance is used right after the
    // check. The monster is snapped to the slot first, then entered in the slot and in the
    // manager; both need to know it for it to count as placed.
    dusk::Monster* m = monsterManager->GetMonsterInstance(kind, level);
    EXPECT_NE(m, nullptr);
    dusk::MonsterDeploymentHandler::SnapToSlot(*m, slot);
    slot.Deploy(m);
    monsterManager->Deploy(*m);
    return *m;
  }
  int MonstersInScene() const {
    std::vector<dusk::Monster*> all;
    // Inactive monsters are asked for too. Those already being destroyed are skipped below, so
    // three found with one on its way out count as two.
    scene.FindObjectsOfType(all, true);
    int alive = 0;
    for (dusk::Monster* m : all)
      if (!m->gameObject().IsDestroying()) ++alive;
    return alive;
  }

  // Declaration order matters: the log comes first to span the engine's whole life, the scene is
  // made from the engine, and the effects take the scene.
  engine::LogCapture log;
  engine::Engine e;
  engine::Scene& scene = e.CreateScene("Deployment");
  engine::render::Camera* camera = nullptr;
  dusk::DragPointManager* slots = nullptr;
  dusk::DragPoint* floorA = nullptr;
  dusk::DragPoint* floorB = nullptr;
  dusk::DragPoint* floorC = nullptr;
  dusk::DragPoint* wall = nullptr;
  NotHunting phase;
  dusk::MonsterPool pool;
  std::unique_ptr<dusk::MonsterManager> monsterManager;
  std::unique_ptr<dusk::MonsterPlacement> placement;
  std::unique_ptr<dusk::MonsterDeploymentHandler> deployment;
  dusk::BusDeployEffects effects{scene};
  std::unique_ptr<dusk::LevelUpPointerManager> pointers;
  std::unique_ptr<dusk::RemoveMonsterController> remover;
  RecordingDeck deck;
  dusk::DeploymentServices services;
  TestCard* card = nullptr;
  dusk::DragHandler_Monster* handler = nullptr;
  // Constructed before the constructor's body runs, so events sent during set-up are in `names` as
  // well.
  EventTrail trail;
};

}  // namespace deploytest
