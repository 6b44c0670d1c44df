#include "framework/fsm.h"

#include <algorithm>

#include "engine/core/log.h"

namespace dusk {

// ---------------------------------------------------------------- State

void State::FSMEvent(int eventId) {
  if (_fsm) _fsm->Event(eventId);
}

void State::Finish() { FSMEvent(FSM::FINISHED); }

// ---------------------------------------------------------------- StateChangedNotifier

int StateChangedNotifier::Subscribe(Listener listener) {
  int id = _nextId++;
  _entries.push_back({id, std::move(listener)});
  ++_live;
  return id;
}

void StateChangedNotifier::Unsubscribe(int id) {
  for (auto& e : _entries) {
    if (e.id != id || !e.fn) continue;
    e.fn = nullptr;  // erased once no raise is walking the list
    --_live;
  }
  if (_raising == 0) std::erase_if(_entries, [](const Entry& e) { return !e.fn; });
}

void StateChangedNotifier::Raise(State& previous, State& current) {
  ++_raising;
  // Index loop: a listener may subscribe (heard from the next change on) or unsubscribe.
  const size_t n = _entries.size();
  for (size_t i = 0; i < n; ++i) {
    if (!_entries[i].fn) continue;
    Listener fn = _entries[i].fn;
    fn(previous, current);
  }
  if (--_raising == 0) std::erase_if(_entries, [](const Entry& e) { return !e.fn; });
}

// ---------------------------------------------------------------- FSM

void FSM::AddState(State& st) {
  _transitions[&st].clear();
  st.LinkFSM(*this);
}

void FSM::AddStates(std::initializer_list<std::reference_wrapper<State>> states) {
  for (State& st : states) AddState(st);
}

void FSM::AddTransition(State& from, State& to, int ev) {
  if (!IsRegistered(from)) AddState(from);
  if (!IsRegistered(to)) AddState(to);
  _transitions[&from].emplace_back(to, ev);
}

void FSM::AddGlobalTransition(State& to, int ev) {
  if (!IsRegistered(to)) AddState(to);
  _globalTransition.emplace_back(to, ev);
}

void FSM::StartRunning() {
  if (_isRunning) return;
  if (!_initialState) {
    engine::Log::Error("[FSM] StartRunning without an initial state; the machine stays stopped.");
    return;
  }
  StartRunning(*_initialState);
}

void FSM::StartRunning(State& initialState) {
  if (_isRunning) return;
  _currentState = &initialState;
  _nextState = &initialState;
  _isRunning = true;
  initialState.OnEnter();
}

void FSM::StopRunning() {
  if (!_isRunning) return;
  _isRunning = false;
  // Stopped from the OnExit of a change: that state is being left already.
  if (_leaving) return;
  _currentState->OnExit();
}

void FSM::OnDisable() {
  if (_isRunning) StopRunning();
}

void FSM::Event(int eventId) {
  for (const Transition& t : _globalTransition) {
    if (t.EventId() == eventId) {
      _nextState = &t.To();
      return;
    }
  }
  // Before the first start there is no current state, and a state that was never registered
  // has no transitions: either way the event matches nothing.
  if (!_currentState) return;
  auto it = _transitions.find(_currentState);
  if (it == _transitions.end()) return;
  for (const Transition& t : it->second) {
    if (t.EventId() == eventId) {
      _nextState = &t.To();
      return;
    }
  }
}

void FSM::Step() {
  if (!_isRunning) return;
  if (_currentState != _nextState) {
    State* previous = _currentState;
    _leaving = true;
    previous->OnExit();
    _leaving = false;
    // Switched off from OnExit: the old state is left and no new one is entered.
    if (!_isRunning) return;
    // Read again: an event raised in OnExit redirects this very change.
    _currentState = _nextState;
    _currentState->OnEnter();
    if (OnStateChanged.HasSubscribers()) OnStateChanged.Raise(*previous, *_currentState);
    // Switched off from OnEnter or a listener: the state has been left again already.
    if (!_isRunning) return;
  }
  _currentState->OnUpdate();
}

}  // namespace dusk
