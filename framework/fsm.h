#pragma once
// The state machine every stateful actor of the game runs on: the game flow, each house's
// phases, the stage interface, each visitor and each monster.
//
// States change only when the machine is stepped, never inside the call that raises an
// event, and at most once per step. Events are small integer ids that each owner declares
// for its own machine; FINISHED (-1) is the one id they share. Several events raised between
// two steps are each matched against the state that is running, and the last one that
// matched decides where the machine goes; one that leads back to the running state cancels
// the change. Global transitions win over the running state's own for the same id.
//
// Owners create and own the states, register them (AddStates, or through AddTransition),
// add transitions, and then StartRunning.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/object.h"

namespace dusk {

class FSM;

class State {
 public:
  State() = default;
  virtual ~State() = default;
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  virtual void OnEnter() {}
  virtual void OnUpdate() {}
  virtual void OnExit() {}

  // Raise an event on this state's machine; ignored while the state belongs to none.
  void FSMEvent(int eventId);
  void Finish();

  // The machine the state was registered with; null until then. (Spelled Fsm so that the
  // type name FSM stays usable inside states.)
  FSM* Fsm() const { return _fsm; }
  // Registration links the state already; kept for machines assembled by hand.
  void LinkFSM(FSM& fsm) { _fsm = &fsm; }

 private:
  FSM* _fsm = nullptr;
};

// A state bound to the actor it acts on. C++ cannot give a class template the name of the
// class State beside it, so the generic state is StateOf<T>: read "state of a Visitor".
template <class T>
class StateOf : public State {
 public:
  explicit StateOf(T& target) : _target(target) {}

 protected:
  T& _target;
};

// For machines stepped per physics step: the per-step work goes in OnFixedUpdate.
template <class T>
class FixedUpdateState : public StateOf<T> {
 public:
  using StateOf<T>::StateOf;
  void OnUpdate() final { OnFixedUpdate(); }
  virtual void OnFixedUpdate() {}
};

class Transition {
 public:
  Transition(State& to, int32_t eventId) : _to(&to), _eventId(eventId) {}
  State& To() const { return *_to; }
  int32_t EventId() const { return _eventId; }

 private:
  State* _to;
  int32_t _eventId;
};

// Listeners of completed state changes, called with (previous, current).
class StateChangedNotifier {
 public:
  using Listener = std::function<void(State& previous, State& current)>;
  // Returns an id for Unsubscribe.
  int Subscribe(Listener listener);
  void Unsubscribe(int id);
  bool HasSubscribers() const { return _live > 0; }

 private:
  friend class FSM;
  void Raise(State& previous, State& current);

  struct Entry {
    int id;
    Listener fn;
  };
  std::vector<Entry> _entries;
  int _nextId = 1;
  int _live = 0;
  int _raising = 0;
};

// A state machine stepped once per rendered frame.
class FSM : public engine::Component {
 public:
  static constexpr int FINISHED = -1;

  StateChangedNotifier OnStateChanged;

  // Null before the machine first started.
  State* CurrentState() const { return _currentState; }
  bool IsRunning() const { return _isRunning; }

  void SetInitialState(State& st) { _initialState = &st; }
  void AddStates(std::initializer_list<std::reference_wrapper<State>> states);
  void AddTransition(State& from, State& to, int ev);
  void AddGlobalTransition(State& to, int ev);

  // Enters the initial state; does nothing while running.
  void StartRunning();
  void StartRunning(State& initialState);
  // Leaves the current state; does nothing while stopped.
  void StopRunning();

  // Records where the machine goes at its next step; calls no state.
  void Event(int eventId);
  void FinishCurrent() { Event(FINISHED); }

  void Update() override { Step(); }
  void OnDisable() override;

 protected:
  void Step();

 private:
  void AddState(State& st);
  bool IsRegistered(State& st) const { return _transitions.count(&st) != 0; }

  State* _currentState = nullptr;
  State* _nextState = nullptr;
  State* _initialState = nullptr;
  std::unordered_map<State*, std::vector<Transition>> _transitions;
  std::vector<Transition> _globalTransition;
  bool _isRunning = false;
  bool _leaving = false;  // inside the OnExit of a change
};

// A state machine stepped once per physics step, and never per frame, so that what it moves
// follows physics time.
class FixedUpdateFSM : public FSM {
 public:
  void Update() final {}
  void FixedUpdate() override { Step(); }
};

}  // namespace dusk
