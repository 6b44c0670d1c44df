#include "flow/autoplay/house_view.h"

#include <memory>

#include "cards/dragpoint/drag_point_manager.h"
#include "cards/info/monster_info_provider.h"
#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/render/camera.h"
#include "stage/house_fsm.h"
#include "stage/house_scene_root.h"
#include "stage/monster/monster.h"
#include "stage/monster/monster_manager.h"
#include "stage/phases/house_phases.h"
#include "stage/ui/monster_deck_ui.h"
#include "stage/ui/new_monster_introduction.h"
#include "stage/ui/stage_ui.h"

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
    return DeploymentStrategy::SeeSlots(*s, [monsters](const IDeployable& deployed) {
      const auto* monster = dynamic_cast<const Monster*>(&deployed);
      return monsters && monster && monsters->HaveNextLevel(*monster);
    });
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
  return view;
}

}  // namespace dusk
