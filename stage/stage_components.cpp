/*
 * Fills the component registry with what a house scene can name, tying each string to the C++ type
 * it creates. Engine components and the stage's own classes are registered directly or through one
 * function per area, all into the same registry.
 */
#include "stage/stage_components.h"

#include "cards/card_components.h"
#include "engine/anim/anim_components.h"
#include "engine/nav/nav_mesh_source.h"
#include "stage/coin/coin_components.h"
#include "stage/environment/camera_controller.h"
#include "stage/environment/exit_door.h"
#include "stage/environment/light_controller.h"
#include "stage/house_fsm.h"
#include "stage/house_scene_root.h"
#include "stage/monster/monster_components.h"
#include "stage/testing/test_monster_placer.h"
#include "stage/testing/test_visitor_killer.h"
#include "stage/ui/stage_ui_components.h"
#include "stage/visitor/visitor_components.h"
#include "stage/wave/wave_components.h"

namespace dusk {

void RegisterStageComponents(engine::ComponentRegistry& registry) {
  // Everything a house scene may name, the engine's own components included.
  engine::RegisterNavComponents(registry);
  engine::RegisterAnimComponents(registry);
  // The string is what content refers to, so renaming the class is harmless while changing the
  // string breaks scenes that use it.
  registry.Register<HouseSceneRoot>("HouseSceneRoot");
  registry.Register<HouseFSM>("HouseFSM");
  registry.Register<LightController>("LightController");
  registry.Register<CameraController>("CameraController");
  registry.Register<ExitDoor>("ExitDoor");
  registry.Register<TestVisitorKiller>("TestVisitorKiller");
  registry.Register<TestMonsterPlacer>("TestMonsterPlacer");
  // Registered apart from its placer because it sits on the placer's child objects and carries its
  // own serialized fields.
  registry.Register<TestMonsterSpot>("TestMonsterSpot");
  RegisterWaveComponents(registry);
  RegisterVisitorComponents(registry);
  RegisterMonsterComponents(registry);
  RegisterStageUIComponents(registry);
  RegisterCardComponents(registry);
  RegisterCoinComponents(registry);
}

}  // namespace dusk
