#pragma once
// The visitor's states other than Running (which lives with the paths it runs). Each one
// only switches the visitor's parts on and off; the visitor decides when to go where.
#include "framework/fsm.h"

namespace dusk {

class Visitor;

namespace visitor_states {

// Waiting for the wave to start; the body is held by the animation.
class Idle final : public StateOf<Visitor> {
 public:
  using StateOf::StateOf;
  void OnEnter() override;
};

// Standing still with an exclamation mark for the panic pause, then running.
class Panic final : public FixedUpdateState<Visitor> {
 public:
  using FixedUpdateState::FixedUpdateState;
  void OnEnter() override;
  void OnFixedUpdate() override;
  float Timer() const { return _timer; }

 private:
  float _timer = 0;
};

// One physics step between a portal's entrance and the run on the exit's path.
class Teleporting final : public FixedUpdateState<Visitor> {
 public:
  using FixedUpdateState::FixedUpdateState;
  void OnFixedUpdate() override;
};

// Tells everyone that follows the visitor that it died; the body was dealt with already by
// the attack that killed it.
class Dead final : public StateOf<Visitor> {
 public:
  using StateOf::StateOf;
  void OnEnter() override;
};

// Out through the exit: the visitor vanishes.
class Exit final : public StateOf<Visitor> {
 public:
  using StateOf::StateOf;
  void OnEnter() override;
};

}  // namespace visitor_states
}  // namespace dusk
