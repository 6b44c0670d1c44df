/*
 * Replaces the spawn marks of a scene with visitors instantiated from their templates.
 * SpawnVisitors gathers the marks and calls Spawn on each, which gives up its own object, loads
 * the template and builds the visitor under the same parent. A failure is logged with the spawn's
 * path from PathOf and returns null, which keeps it out of the count.
 */
#include "stage/visitor/visitor_spawn.h"

#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/resources/template.h"
#include "stage/visitor/running/path_drawer.h"
#include "stage/visitor/visitor.h"

namespace dusk {

namespace {

// Walks up the parents and prepends each name, so "Guest" under "Wave" under "House" gives
// "House/Wave/Guest".
std::string PathOf(const engine::GameObject& obj) {
  std::string out = obj.Name();
  for (const engine::Transform* t = obj.transform().Parent(); t; t = t->Parent())
    out = t->gameObject().Name() + "/" + out;
  return out;
}

}  // namespace

Visitor* VisitorSpawn::Spawn() {
  engine::GameObject& self = gameObject();
  // A spawn already on its way out makes nothing, so a second call cannot produce a second
  // visitor.
  if (self.IsDestroying()) return nullptr;
  // Whatever happens, the spawn goes: it is only a mark in the content.
  engine::Destroy(self);

  std::shared_ptr<const engine::Template> t = visitor.Get();
  if (!t) {
    engine::Log::Error(engine::Format(
        "[VisitorSpawn] {0}: {1}; no visitor is made here.", PathOf(self),
        visitor.IsSet() ? "the visitor template \"" + visitor.Path() + "\" cannot be loaded"
                        : std::string("it names no visitor template it can load")));
    return nullptr;
  }
  // The spawn's object lasts until the end of the step, so its transform can still be read here.
  engine::Transform& here = self.transform();
  const engine::Vec3 position = here.Position();
  const engine::Quat rotation = here.Rotation();
  engine::GameObject* made = engine::InstantiateTemplate(*t, self.GetScene(), here.Parent(),
                                                         &position, &rotation, nullptr);
  Visitor* v = made ? made->GetComponent<Visitor>() : nullptr;
  if (!v) {
    engine::Log::Error(engine::Format("[VisitorSpawn] {0}: the template \"{1}\" holds no Visitor.",
                                      PathOf(self), visitor.Path()));
    if (made) engine::Destroy(*made);
    return nullptr;
  }
  made->SetName(self.Name());
  // In the spawn's place: the running system orders visitors by their place among siblings.
  made->transform().SetSiblingIndex(here.GetSiblingIndex());
  // The spawn's drawer replaces one from the template; without it the template's own is kept, and
  // the warning comes only when both are absent.
  if (PathDrawer* drawer = pathDrawer.Get()) {
    v->SetPathDrawer(drawer);
  } else if (!v->GetPathDrawer()) {
    engine::Log::Warning(engine::Format(
        "[VisitorSpawn] {0} names no path drawer; its visitor runs straight for the exit.",
        PathOf(self)));
  }
  return v;
}

void VisitorSpawn::Serialize(engine::Archive& ar) {
  ar.Field("visitor", visitor);
  ar.Field("pathDrawer", pathDrawer);
}

int SpawnVisitors(engine::Scene& scene) {
  std::vector<VisitorSpawn*> spawns;
  scene.FindObjectsOfType(spawns, /*includeInactive=*/true);
  int made = 0;
  for (VisitorSpawn* spawn : spawns)
    if (spawn->Spawn()) ++made;
  return made;
}

}  // namespace dusk
