/*
 * Switches parts of a monster template on or off when it is deployed, and shakes the camera on
 * deployments. The two child components listen to the Monster above them, while the impulse
 * listens on the event bus for any monster. Callbacks hold handles instead of pointers, so a
 * destroyed object is simply skipped.
 */
#include "stage/monster/monster_helpers.h"

#include "framework/event_bus.h"
#include "framework/game_events.h"
#include "engine/render/camera.h"
#include "stage/monster/monster.h"

namespace dusk {

namespace {
// The search begins at the parent, so a root object gets null.
Monster* ParentMonster(const engine::Component& c) {
  engine::Transform* parent = c.transform().Parent();
  return parent ? parent->gameObject().GetComponentInParent<Monster>() : nullptr;
}
}  // namespace

// ---------------------------------------------------------------- DeactivateOnMonsterPlaced

void DeactivateOnMonsterPlaced::OnEnable() {
  if (_subscribed) return;
  // Set before the lookup, so enabling the object again neither searches nor subscribes twice.
  _subscribed = true;
  Monster* monster = ParentMonster(*this);
  if (!monster) return;
  // A monster already placed has raised its event, so waiting for it would leave the object
  // visible.
  if (monster->IsPlaced()) {
    gameObject().SetActive(false);
    return;
  }
  engine::Handle<engine::GameObject> self = gameObject().GetHandle();
  engine::rx::AddTo(monster->OnDeployedSubject.First().Subscribe([self](engine::rx::Unit) {
    if (engine::GameObject* obj = self.Get()) obj->SetActive(false);
  }),
                    gameObject());
}

// ---------------------------------------------------------------- ImpulseOnMonsterPlaced

void ImpulseOnMonsterPlaced::Awake() {
  if (auto* source = gameObject().GetComponent<engine::render::CameraImpulseSource>())
    _source = source->HandleAs<engine::render::CameraImpulseSource>();
}

void ImpulseOnMonsterPlaced::Start() {
  engine::Handle<engine::Component> self = GetHandle();
  engine::rx::AddTo(
      EventBus::GetSubject<MonsterDeployed>().Subscribe([self](const MonsterDeployed&) {
        auto* me = static_cast<ImpulseOnMonsterPlaced*>(self.Get());
        if (!me) return;
        if (engine::render::CameraImpulseSource* source = me->_source.Get()) source->GenerateImpulse();
      }),
      *this);
}

// ---------------------------------------------------------------- MonsterCollider

void MonsterCollider::Awake() {
  Monster* monster = ParentMonster(*this);
  if (!monster) return;
  _monster = monster->HandleAs<Monster>();
  engine::Handle<engine::GameObject> self = gameObject().GetHandle();
  // Subscribed here and not in OnEnable, since the object is inactive while it waits for this
  // event.
  engine::rx::AddTo(monster->OnDeployedSubject.Subscribe([self](engine::rx::Unit) {
    if (engine::GameObject* obj = self.Get()) obj->SetActive(true);
  }),
                    gameObject());
}

void MonsterCollider::OnEnable() {
  // Runs again when deployment activates the object; IsPlaced is true by then, so it stays on.
  Monster* monster = _monster.Get();
  if (monster && !monster->IsPlaced()) gameObject().SetActive(false);
}

}  // namespace dusk
