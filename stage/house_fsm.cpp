/*
 * Wires the eight phases into one state machine and passes it the events from outside. Setup has
 * to come first: it checks the phases, adds the machine and registers which event leads from which
 * phase to which. Until then StartRunning only logs an error, ResetStage does nothing and
 * IsHuntingPhase answers false.
 */
#include "stage/house_fsm.h"

#include "engine/core/log.h"

namespace dusk {

namespace {

const char* PhaseName(const HouseFSM::States& s, const State* st) {
  if (st == nullptr) return "none";
  if (st == s.houseStart) return "HouseStart";
  if (st == s.setup) return "Setup";
  if (st == s.deployment) return "Deployment";
  if (st == s.hunting) return "Hunting";
  if (st == s.waveCleared) return "WaveCleared";
  if (st == s.houseCleared) return "HouseCleared";
  if (st == s.failed) return "Failed";
  if (st == s.resetStage) return "ResetStage";
  return "?";
}

bool Complete(const HouseFSM::States& s) {
  return s.houseStart && s.setup && s.deployment && s.hunting && s.waveCleared && s.houseCleared &&
         s.failed && s.resetStage;
}

}  // namespace

void HouseFSM::Setup(const States& states) {
  if (_fsm) {
    engine::Log::Error("[House] The house machine was set up twice; the second set-up is ignored.");
    return;
  }
  // Every one of the pointers is dereferenced below, so a single missing phase refuses the whole
  // set-up and _fsm stays null.
  if (!Complete(states)) {
    engine::Log::Error("[House] The house machine needs all eight phases; it stays stopped.");
    return;
  }
  _states = states;
  _fsm = &gameObject().AddComponent<FSM>();
  FSM& m = *_fsm;
  m.SetInitialState(*_states.houseStart);
  m.AddTransition(*_states.houseStart, *_states.setup, START_HOUSE);
  m.AddTransition(*_states.setup, *_states.deployment, FSM::FINISHED);
  m.AddTransition(*_states.deployment, *_states.hunting, FSM::FINISHED);
  // RESET is registered from Deployment and, further down, from Hunting; no other phase has a
  // transition for it.
  m.AddTransition(*_states.deployment, *_states.resetStage, RESET);
  // The wave loop is Setup, Deployment, Hunting, WaveCleared and back to Setup. STAGE_CLEAR and
  // FAIL leave it from Hunting, and a failure rejoins it through ResetStage.
  m.AddTransition(*_states.hunting, *_states.waveCleared, WAVE_CLEAR);
  m.AddTransition(*_states.waveCleared, *_states.setup, FSM::FINISHED);
  m.AddTransition(*_states.hunting, *_states.houseCleared, STAGE_CLEAR);
  m.AddTransition(*_states.hunting, *_states.failed, FAIL);
  m.AddTransition(*_states.failed, *_states.resetStage, FSM::FINISHED);
  m.AddTransition(*_states.hunting, *_states.resetStage, RESET);
  m.AddTransition(*_states.resetStage, *_states.setup, FSM::FINISHED);
  m.AddGlobalTransition(*_states.houseCleared, FORCE_CLEAR);
  m.OnStateChanged.Subscribe([this](State& previous, State& current) {
    engine::Log::Info(engine::Format("[House] {0} -> {1}", PhaseName(_states, &previous),
                                     PhaseName(_states, &current)));
  });
}

void HouseFSM::StartRunning() {
  if (!_fsm) {
    engine::Log::Error("[House] StartRunning before the house machine was set up.");
    return;
  }
  if (_fsm->IsRunning()) return;
  engine::Log::Info("[House] Start -> HouseStart");
  _fsm->StartRunning();
}

void HouseFSM::ResetStage() {
  if (_fsm) _fsm->Event(RESET);
}

bool HouseFSM::IsHuntingPhase() const {
  return _fsm && _fsm->IsRunning() && _fsm->CurrentState() == _states.hunting;
}

}  // namespace dusk
