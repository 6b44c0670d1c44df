#pragma once
// Playing an authored animation of a screen, telling the content's faults apart from a
// screen that simply has none.
#include <functional>
#include <string_view>

#include "engine/anim/animator.h"
#include "engine/core/handle.h"

namespace dusk {

// Jumps the animator to `state` from its start. False, after a warning naming `who`, when
// there is no animator, no controller or no such state: the caller then goes on without the
// animation rather than wait for an end that never comes.
bool PlayScreenAnimation(engine::Animator* animator, std::string_view state, std::string_view who);

// Listens to the events of an animator that may sit on another object than the listener, and
// stops listening when it goes (the animator may outlive the screen, or the other way round).
class AnimationEventLink {
 public:
  AnimationEventLink() = default;
  AnimationEventLink(const AnimationEventLink&) = delete;
  AnimationEventLink& operator=(const AnimationEventLink&) = delete;
  ~AnimationEventLink() { Unlink(); }

  // Replaces any earlier link. Does nothing for a null animator.
  void Link(engine::Animator* animator, std::function<void(const engine::AnimationEvent&)> fn);
  void Unlink();
  bool IsLinked() const { return _animator.Get() != nullptr && _id != 0; }

 private:
  engine::Handle<engine::Animator> _animator;
  int _id = 0;
};

}  // namespace dusk
