#pragma once
// Where a house's content puts a visitor made from a visitor template: a wave lists spawns
// instead of whole copies of the template, so every wave follows the template as it changes.
// The house turns each spawn into its visitor before the waves are first read (SpawnVisitors),
// at the spawn's place among its siblings, with the spawn's name, position, rotation and path.
#include <string>

#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/resources/archive.h"
#include "engine/resources/template_ref.h"

namespace engine {
class Scene;
}

namespace dusk {

class PathDrawer;
class Visitor;

class VisitorSpawn final : public engine::Component {
 public:
  const engine::TemplateRef& Template() const { return visitor; }
  PathDrawer* GetPathDrawer() const { return pathDrawer.Get(); }

  // Makes the visitor in the spawn's place and takes the spawn's object away (at the end of
  // the step). Null, after an error naming the spawn, when the template is missing, cannot be
  // loaded or holds no Visitor; the spawn then goes all the same, so a wave never waits for it.
  Visitor* Spawn();

  void Serialize(engine::Archive& ar);

 private:
  engine::TemplateRef visitor;
  engine::Handle<PathDrawer> pathDrawer;
};

// Turns every spawn of the scene, inactive ones included, into its visitor. Returns how many
// visitors were made.
int SpawnVisitors(engine::Scene& scene);

}  // namespace dusk
