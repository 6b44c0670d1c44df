/*
 * Runs an endless routine that creates a visitor, prepares it, sets it running and then waits
 * before the next one. Preparation is spread over frames: the visitor is made in one, initialized
 * and given its exit in the next, and started in the one after. Each started visitor also gets a
 * subscription that begins a delayed removal when it is killed.
 */
#include "stage/visitor/gates/visitor_generator.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/resources/template.h"
#include "engine/routine/routine_runner.h"
#include "engine/rx/rx.h"
#include "stage/visitor/visitor.h"

namespace dusk {

// _started keeps a later enabling from adding a second loop beside the first. It is set before the
// template check, so a generator without a template reports that once and stays idle.
void VisitorGenerator::OnEnable() {
  if (_started) return;
  _started = true;
  if (!visitorOriginal) {
    engine::Log::Error(engine::Format(
        "[VisitorGenerator] {0} has no visitor template; it sends nobody.", gameObject().Name()));
    return;
  }
  engine::StartRoutine(*this, Generate());
}

Visitor* VisitorGenerator::MakeVisitor() {
  std::shared_ptr<const engine::Template> original = visitorOriginal.Get();
  if (!original) return nullptr;
  // Read anew for each visitor, so a generator that moves sends them from where it stands at that
  // moment.
  const engine::Vec3 position = transform().Position();
  const engine::Quat rotation = transform().Rotation();
  engine::GameObject* object = engine::InstantiateTemplate(*original, gameObject().GetScene(),
                                                           nullptr, &position, &rotation, nullptr);
  if (!object) return nullptr;
  Visitor* visitor = object->GetComponent<Visitor>();
  if (!visitor) {
    engine::Log::Error(engine::Format(
        "[VisitorGenerator] {0}: the template {1} holds no Visitor; the object is thrown away.",
        gameObject().Name(), visitorOriginal.Path()));
    engine::Destroy(*object);
    return nullptr;
  }
  object->SetActive(true);
  ++_generated;
  return visitor;
}

// A successful turn lasts two frames plus the cooltime, so the default of 1.5 gives slightly more
// than 1.5 seconds between visitors.
engine::Routine VisitorGenerator::Generate() {
  for (;;) {
    if (Visitor* made = MakeVisitor()) {
      // The visitor may be destroyed while the routine is suspended. The handle is resolved again
      // after each wait, where a raw pointer could dangle.
      engine::Handle<Visitor> visitor = made->HandleAs<Visitor>();
      co_await engine::NextFrame();
      if (Visitor* v = visitor.Get()) {
        v->Initialize();
        if (engine::GameObject* exit = exitPoint.Get())
          v->SetExitPoint(exit->transform().Position());
        else
          engine::Log::Warning(engine::Format(
              "[VisitorGenerator] {0} has no exit point; its visitors stop at their path's end.",
              gameObject().Name()));
      }
      co_await engine::NextFrame();
      if (Visitor* v = visitor.Get()) {
        v->StartRunning();
        // The callback captures handles by value because a kill can come long after this turn's
        // locals are gone.
        engine::Handle<engine::GameObject> object = v->gameObject().GetHandle();
        engine::Handle<VisitorGenerator> self = HandleAs<VisitorGenerator>();
        // The watch goes with the visitor, and does nothing once the generator is gone.
        engine::rx::AddTo(v->OnKilled().Subscribe([self, object](IEnemy*) {
          if (VisitorGenerator* generator = self.Get())
            engine::StartRoutine(*generator, generator->RemoveLater(object));
        }),
                          v->gameObject());
      }
    }
    // A template that cannot be made is tried again at the next turn, not in a tight loop.
    if (cooltime > 0)
      co_await engine::WaitForSeconds(cooltime);
    else
      co_await engine::NextFrame();
  }
}

// The object may already have gone, or be on its way out, when the wait ends; both cases are left
// alone.
engine::Routine VisitorGenerator::RemoveLater(engine::Handle<engine::GameObject> object) {
  co_await engine::WaitForSeconds(kRemoveDeadAfter);
  if (engine::GameObject* o = object.Get())
    if (!o->IsDestroying()) engine::Destroy(*o);
}

}  // namespace dusk
