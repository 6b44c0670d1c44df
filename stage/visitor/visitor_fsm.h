#pragma once
// A visitor's machine: stepped once per physics step, so what the visitor does follows
// physics time. It owns the visitor's states, so a state never outlives the machine that
// may still call it (a visitor initialised again gets a new machine and new states while
// the old machine waits for the end of the step to go).
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "framework/fsm.h"

namespace dusk {

class VisitorFSM final : public FixedUpdateFSM {
 public:
  static constexpr int32_t PANIC = 1;
  static constexpr int32_t KILLED = 2;
  static constexpr int32_t EXIT = 3;
  static constexpr int32_t TELEPORT = 4;
  static constexpr int32_t RUN_IMMEDIATELY = 5;

  template <class S>
  S& Own(std::unique_ptr<S> state) {
    S& ref = *state;
    _states.push_back(std::move(state));
    return ref;
  }

 private:
  std::vector<std::unique_ptr<State>> _states;
};

}  // namespace dusk
