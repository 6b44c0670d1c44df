/*
 * Starts screen animations only when they can really run, and ties an animator's event listener to
 * the life of its owner. A false result tells the caller that no end event will follow, so it must
 * finish by itself.
 */
#include "stage/ui/ui_animation.h"

#include "engine/anim/animator_controller.h"
#include "engine/core/log.h"

namespace dusk {

bool PlayScreenAnimation(engine::Animator* animator, std::string_view state, std::string_view who) {
  if (!animator) {
    engine::Log::Warning(engine::Format("[{0}] No animator to play \"{1}\" with.", who, state));
    return false;
  }
  const auto& controller = animator->Controller();
  // A negative index means the state is unknown.
  if (!controller || controller->StateIndex(state) < 0) {
    engine::Log::Warning(engine::Format("[{0}] The animator of {1} has no state \"{2}\".", who,
                                        animator->gameObject().Name(), state));
    return false;
  }
  if (!animator->gameObject().ActiveInHierarchy()) {
    engine::Log::Warning(
        engine::Format("[{0}] The animator of {1} is not active; \"{2}\" cannot play.", who,
                       animator->gameObject().Name(), state));
    return false;
  }
  // Restores normal speed in case the animator was left slowed or stopped.
  animator->SetSpeed(1);
  animator->Play(state, 0);
  return true;
}

void AnimationEventLink::Link(engine::Animator* animator,
                              std::function<void(const engine::AnimationEvent&)> fn) {
  Unlink();
  if (!animator) return;
  _animator = animator->HandleAs<engine::Animator>();
  _id = animator->AddEventListener(std::move(fn));
}

void AnimationEventLink::Unlink() {
  if (engine::Animator* animator = _animator.Get(); animator && _id != 0)
    animator->RemoveEventListener(_id);
  // Cleared so that a second Unlink, such as the destructor's after an explicit one, does nothing.
  _animator = {};
  _id = 0;
}

}  // namespace dusk
