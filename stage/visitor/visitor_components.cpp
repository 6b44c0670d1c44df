#include "stage/visitor/visitor_components.h"

#include "engine/anim/anim_components.h"
#include "engine/physics/physics.h"
#include "engine/render/components.h"
#include "engine/services/mesh_slicer.h"
#include "stage/visitor/running/path_components.h"
#include "stage/visitor/visitor.h"
#include "stage/visitor/visitor_blink_on_hit.h"
#include "stage/visitor/visitor_body_controller.h"
#include "stage/visitor/visitor_dead_handler.h"
#include "stage/visitor/visitor_fsm.h"
#include "stage/visitor/visitor_hp.h"
#include "stage/visitor/visitor_hp_gauge.h"
#include "stage/visitor/visitor_renderer.h"
#include "stage/visitor/visitor_spawn.h"

namespace dusk {

void RegisterVisitorComponents(engine::ComponentRegistry& registry) {
  // A visitor template is made of the engine's bodies, joints, animator and meshes as well.
  engine::RegisterPhysicsComponents(registry);
  engine::RegisterAnimComponents(registry);
  engine::render::RegisterRenderComponents(registry);
  engine::RegisterMeshSlicerComponents(registry);
  registry.Register<Visitor>("Visitor");
  registry.Register<VisitorHP>("VisitorHP");
  registry.Register<VisitorDeadHandler>("VisitorDeadHandler");
  registry.Register<VisitorBodyController>("VisitorBodyController");
  registry.Register<VisitorRenderer>("VisitorRenderer");
  registry.Register<VisitorBlinkOnHit>("VisitorBlinkOnHit");
  registry.Register<VisitorHPGauge>("VisitorHPGauge");
  registry.Register<VisitorSpawn>("VisitorSpawn");
  // Known by name so that copying a live visitor keeps quiet about it; the copy drops the
  // empty machine it gets (see Visitor::Awake) and builds its own at Initialize.
  registry.Register<VisitorFSM>("VisitorFSM");
  RegisterVisitorPathComponents(registry);
}

}  // namespace dusk
