#include "stage/environment/exit_door.h"

#include "engine/core/log.h"
#include "engine/rx/rx.h"
#include "framework/event_bus.h"
#include "framework/game_events.h"

namespace dusk {

void ExitDoor::Awake() {
  // Tied to the door's life: a door of an unloaded house hears nothing more.
  engine::rx::AddTo(EventBus::GetSubject<HuntingPhaseStart>().Subscribe(
                        [this](const HuntingPhaseStart&) { SetTrigger(kOpenTrigger); }),
                    *this);
  engine::rx::AddTo(EventBus::GetSubject<HuntingPhaseEnd>().Subscribe(
                        [this](const HuntingPhaseEnd&) { SetTrigger(kCloseTrigger); }),
                    *this);
}

void ExitDoor::SetTrigger(const char* name) {
  _animator.SetTrigger(name);
  engine::Log::Debug(engine::Format("[ExitDoor] {0}: {1}", gameObject().Name(), name));
}

}  // namespace dusk
