#include "flow/autoplay/house_view.h"

#include <memory>

#include "cards/drag/deployment_context.h"
#include "cards/dragpoint/drag_point_manager.h"
#include "cards/selection/monster_selection.h"
#include "cards/selection/monster_selection_target.h"
#include "cards/selection/monster_selection_ui.h"
#include "cards/selection/monster_selector.h"
#include "cards/info/monster_info_provider.h"
#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/physics/physics_world.h"
#include "engine/render/camera.h"
#include "engine/ui/ui_system.h"
#include "stage/house_fsm.h"
#include "stage/house_scene_root.h"
#include "stage/monster/monster.h"
#include "stage/monster/monster_manager.h"
#include "stage/phases/house_phases.h"
#include "stage/ui/monster_deck_ui.h"
#include "stage/ui/new_monster_introduction.h"
#include "stage/ui/stage_ui.h"
#include "stage/visitor/running/path_drawer.h"

namespace dusk {

BuiltInPlayer::DeploymentView SeeHouse(engine::Scene& house, const MonsterInfoProvider& info) {
  auto handleOf = [&house]<class T>(T* found) {
    return found ? found->template HandleAs<T>() : engine::Handle<T>{};
  };
  engine::Handle<HouseFSM> fsm = handleOf(house.FindObjectOfType<HouseFSM>(true));
  // The house makes its screen when it starts, after this look is taken: found on first use.
  auto screen = std::make_shared<engine::Handle<StageUI>>();
  engine::Handle<DragPointManager> slots = handleOf(house.FindObjectOfType<DragPointManager>(true));
  engine::Handle<HouseSceneRoot> root = handleOf(house.FindObjectOfType<HouseSceneRoot>(true));
  engine::Engine& engine = house.GetEngine();

  BuiltInPlayer::DeploymentView view;
  view.isDeploying = [fsm] {
    const HouseFSM* f = fsm.Get();
    const State* state = f && f->Machine() ? f->Machine()->CurrentState() : nullptr;
    return dynamic_cast<const Deployment*>(state) != nullptr;
  };
  view.hand = [screen, root, &info] {
    if (!screen->IsAlive())
      if (HouseSceneRoot* r = root.Get())
        if (StageUI* found = r->gameObject().GetScene().FindObjectOfType<StageUI>(true))
          *screen = found->HandleAs<StageUI>();
    const StageUI* s = screen->Get();
    const MonsterDeckUIV2* hand = s ? s->HandV2() : nullptr;
    if (!hand) return std::vector<HandCardView>{};
    return DeploymentStrategy::SeeHand(hand->Hand(), [&info](int monsterId) {
      const MonsterInfo* record = info.FindMonsterInfo(monsterId);
      return record ? record->locatePlaceType : LocatePlaceType::Floor;
    });
  };
  view.slots = [slots, root] {
    DragPointManager* s = slots.Get();
    if (!s) return std::vector<SlotView>{};
    const HouseSceneRoot* r = root.Get();
    MonsterManager* monsters = r ? r->Monsters() : nullptr;
    return DeploymentStrategy::SeeSlots(
        *s,
        [monsters](const IDeployable& deployed) {
          const auto* monster = dynamic_cast<const Monster*>(&deployed);
          return monsters && monster && monsters->HaveNextLevel(*monster);
        },
        [](const IDeployable& deployed) {
          const auto* monster = dynamic_cast<const Monster*>(&deployed);
          return monster ? monster->Level() : 1;
        },
        [](const IDeployable& deployed) -> std::optional<engine::Vec3> {
          const auto* monster = dynamic_cast<const Monster*>(&deployed);
          const MonsterSelectionTarget* target =
              monster ? monster->gameObject().GetComponentInChildren<MonsterSelectionTarget>()
                      : nullptr;
          if (!target) return std::nullopt;
          return target->transform().Position();
        });
  };
  // The routes as drawn: a person sees where the roads run and has watched visitors run them.
  std::vector<engine::Handle<PathDrawer>> drawers;
  {
    std::vector<PathDrawer*> found;
    house.FindObjectsOfType(found, true);
    for (PathDrawer* d : found) drawers.push_back(d->HandleAs<PathDrawer>());
  }
  view.routes = [drawers] {
    std::vector<RouteView> routes;
    for (const engine::Handle<PathDrawer>& h : drawers)
      if (const PathDrawer* d = h.Get(); d && !d->GetPath().empty()) {
        RouteView route;
        route.push_back(d->transform().Position());
        route.insert(route.end(), d->GetPath().begin(), d->GetPath().end());
        routes.push_back(std::move(route));
      }
    return routes;
  };
  auto selection = [root]() -> MonsterSelection* {
    const HouseSceneRoot* r = root.Get();
    const DeploymentContext* context = r ? DeploymentContext::Find(r->gameObject()) : nullptr;
    return context ? context->Services().selection : nullptr;
  };
  view.canRemove = [selection] {
    const MonsterSelection* s = selection();
    return s && s->IsActive();
  };
  // Part of the house screen, made when the house starts: found on first use, like the hand.
  auto toolbox = std::make_shared<engine::Handle<MonsterSelectionUI>>();
  view.tapsHouse = [&engine](const engine::Vec2& at) {
    engine::ui::UiSystem& ui = engine::ui::UiSystem::Of(engine);
    ui.Resolve();
    const engine::GameObject* hit = ui.Raycast(at);
    return hit && hit->GetComponentInParent<MonsterSelector>() != nullptr;
  };
  view.removeButton = [selection, toolbox, root](const engine::Vec3& body) -> engine::ui::Button* {
    if (!toolbox->IsAlive())
      if (HouseSceneRoot* r = root.Get())
        if (MonsterSelectionUI* found =
                r->gameObject().GetScene().FindObjectOfType<MonsterSelectionUI>(true))
          *toolbox = found->HandleAs<MonsterSelectionUI>();
    const MonsterSelection* s = selection();
    const MonsterSelectionTarget* picked = s ? s->Selected() : nullptr;
    const MonsterSelectionUI* ui = toolbox->Get();
    if (!picked || !ui || !ui->IsShown() || !ui->Toolbox()) return nullptr;
    // Only over the monster meant: a tap that picked another is not followed by a removal.
    if (glm::distance(picked->transform().Position(), body) > 0.25f) return nullptr;
    return ui->Toolbox()->RemoveButton();
  };
  view.popUpButton = [screen]() -> engine::ui::Button* {
    const StageUI* s = screen->Get();
    const NewMonsterIntroduction* intro = s ? s->NewMonster() : nullptr;
    if (!intro || !intro->IsOpen()) return nullptr;
    // The plain OK, never the advertisement: the player keeps the monster either way.
    if (engine::ui::Button* ok = intro->OkButton(); ok && ok->gameObject().ActiveInHierarchy())
      return ok;
    return intro->PlainButton();
  };
  // The house's cameras blend and take turns: ask for the live one at every look.
  view.project = [&engine](const engine::Vec3& world) -> std::optional<engine::Vec2> {
    const engine::render::Camera* camera = engine::render::Camera::Main(engine);
    if (!camera) return std::nullopt;
    return DeploymentStrategy::CameraProjector(*camera)(world);
  };
  // The drop lands on the first slot the finger's ray meets: a slot seen behind another (a
  // wall slot in front of it, say) is aimed at where it shows clear, or not at all.
  view.slotTarget = [&engine, project = view.project, open = view.tapsHouse](
                        const engine::Vec3& world) -> std::optional<engine::Vec2> {
    const engine::render::Camera* camera = engine::render::Camera::Main(engine);
    if (!camera) return std::nullopt;
    auto& physics = engine.Service<engine::PhysicsWorld>();
    const engine::LayerMask slotsLayer = engine::LayerMask::GetMask({"DragPoint"});
    static constexpr float kAcross = 0.3f;
    const engine::Vec3 offsets[] = {{0, 0, 0},        {kAcross, 0, 0}, {-kAcross, 0, 0},
                                    {0, 0, kAcross},  {0, 0, -kAcross}};
    for (const engine::Vec3& offset : offsets) {
      std::optional<engine::Vec2> at = project(world + offset);
      // Under the hand or a button the finger would let go over the screen, not the house.
      if (!at || !open(*at)) continue;
      const engine::render::Ray ray = engine::ui::ScreenPointToRay(*camera, *at);
      engine::RaycastHit hit;
      if (!physics.Raycast(ray.origin, ray.direction, engine::PhysicsWorld::kMaxRayDistance,
                           slotsLayer, &hit))
        continue;
      const engine::Transform* t = hit.transform();
      const DragPoint* slot = t ? t->gameObject().GetComponentInParent<DragPoint>() : nullptr;
      if (slot && glm::distance(slot->transform().Position(), world) < 0.05f) return at;
    }
    return std::nullopt;
  };
  return view;
}

}  // namespace dusk
