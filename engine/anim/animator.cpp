/*
 * Runs the state machine of one animated object and writes the resulting pose to the transforms
 * below it. A step moves the play heads and collects the events they pass, then advances a running
 * fade or looks for a transition, then writes the pose or puts it off, and delivers the events
 * last, because receivers may change or destroy the animator. Parameter values, play heads and
 * slots are all indexed by the current controller's lists, so replacing the controller renews them
 * together. Slots remember the rest pose of their parts, which is what a state shows wherever it
 * has no track.
 */
#include "engine/anim/animator.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/animator_system.h"
#include "engine/core/engine.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/resources/archive.h"

namespace engine {

namespace {

using State = AnimatorController::State;
using Transition = AnimatorController::Transition;

// Play heads add up float steps (0.02f is a little under 0.02), so fifty physics steps of a
// one-second clip end a hair short of 1.0. Times this close count as reached; the same
// shift on both ends of every step keeps each moment in exactly one step.
constexpr double kTimeTolerance = 1e-5;
// A clip far shorter than a step (or a huge speed) would otherwise raise its events
// millions of times in one step.
constexpr double kMaxLoopsPerStep = 10000;

// Serialize hands these names to the archive, so stored content depends on their spelling.
constexpr EnumName<AnimatorUpdateMode> kUpdateModeNames[] = {
    {"Normal", AnimatorUpdateMode::Normal},
    {"AnimatePhysics", AnimatorUpdateMode::AnimatePhysics},
    {"UnscaledTime", AnimatorUpdateMode::UnscaledTime},
};
constexpr EnumName<AnimatorCullingMode> kCullingModeNames[] = {
    {"AlwaysAnimate", AnimatorCullingMode::AlwaysAnimate},
    {"CullUpdateTransforms", AnimatorCullingMode::CullUpdateTransforms},
};

// Where a clip samples at a play-head position.
float ClipTime(const State& s, double position) {
  // fmod keeps the sign of the position, so a head that ran backwards past the start needs one
  // length added. With a length of 2, position 5 samples at 1 and -0.5 at 1.5.
  if (s.loop) {
    double t = std::fmod(position, static_cast<double>(s.length));
    if (t < 0) t += s.length;
    return static_cast<float>(t);
  }
  // The head of a state that does not loop may run past the end; the clamp makes it hold the last
  // pose.
  return static_cast<float>(std::clamp(position, 0.0, static_cast<double>(s.length)));
}

}  // namespace

// The system was given this object by reference, so it has to let go before the memory does.
Animator::~Animator() {
  if (_system) _system->Remove(*this);
}

// Works on copies, so that values read from content pass through the setters and their checks
// instead of landing in the members directly.
void Animator::Serialize(Archive& ar) {
  std::string path = _controllerPath;
  float speed = _speed;
  AnimatorUpdateMode mode = _updateMode;
  AnimatorCullingMode culling = _cullingMode;
  ar.Field("controller", path);
  ar.Field("speed", speed);
  ar.Field("updateMode", mode, std::span<const EnumName<AnimatorUpdateMode>>(kUpdateModeNames));
  ar.Field("cullingMode", culling,
           std::span<const EnumName<AnimatorCullingMode>>(kCullingModeNames));
  if (ar.IsReading()) {
    // Setting the same path again would put all parameters back to their defaults and restart the
    // state machine.
    if (path != _controllerPath) SetControllerPath(std::move(path));
    SetSpeed(speed);
    SetUpdateMode(mode);
    SetCullingMode(culling);
  }
}

// ---------------------------------------------------------------- lifecycle

void Animator::OnEnable() { Register(); }

void Animator::OnDisable() {
  Unregister();
  // Starting over happens now rather than on the way back in, so that whatever sets a state
  // or a trigger while the animator wakes up (another component's OnEnable) is kept.
  ResetRuntime();
}

void Animator::OnDestroy() { Unregister(); }

// A set _system means the animator is listed already, which makes repeated calls harmless.
void Animator::Register() {
  if (_system) return;
  gameObject().GetEngine().Service<AnimatorSystem>().Add(*this);
}

void Animator::Unregister() {
  if (_system) _system->Remove(*this);
}

// Only triggers are cleared. Bools, ints and floats keep what the game has set, and the slots keep
// their rest poses.
void Animator::ResetRuntime() {
  if (!_controller) return;
  const auto& params = _controller->Data().parameters;
  for (size_t i = 0; i < params.size(); ++i)
    if (params[i].type == AnimatorParameterType::Trigger) _values[i].b = false;
  EnterDefaultState();
}

// Drops any fade as well. No pose is written here; the default state first shows with the next
// step.
void Animator::EnterDefaultState() {
  _current = Playback{};
  _next = Playback{};
  _fadeElapsed = _fadeDuration = 0;
  if (_controller) _current.state = _controller->DefaultState();
}

// ---------------------------------------------------------------- controller

void Animator::SetControllerPath(std::string path) {
  _controllerPath = std::move(path);
  std::shared_ptr<const AnimatorController> loaded;
  // The loader logs what is wrong with the file, once per file.
  if (!_controllerPath.empty()) loaded = AnimatorControllers::Load(_controllerPath);
  // SetController clears the path, since a controller given directly has none, so it is kept aside
  // and put back. It is put back after a failed load too, and Serialize still writes it.
  std::string keep = _controllerPath;
  SetController(std::move(loaded));
  _controllerPath = std::move(keep);
}

void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
  // A pose owed is the old controller's to give.
  SyncPose();
  _controllerPath.clear();
  _controller = std::move(controller);
  _values.clear();
  _warned.clear();
  if (_controller) {
    // Values are stored in the order of the controller's parameters, so one index fits both lists.
    // A trigger starts unset whatever default it carries.
    for (const AnimatorParameter& p : _controller->Data().parameters)
      _values.push_back(Value{p.defaultFloat, p.defaultInt,
                              p.type != AnimatorParameterType::Trigger && p.defaultBool});
  }
  EnterDefaultState();
  // Parts a new controller moves are looked up afresh; parts it shares with the old one keep
  // the pose they rest in.
  std::vector<Slot> old = std::move(_slots);
  _slots.clear();
  if (_controller) {
    _slots.resize(_controller->SlotPaths().size());
    for (size_t i = 0; i < _slots.size(); ++i) {
      const std::string& path = _controller->SlotPaths()[i];
      // An empty path means the animator's own object.
      Transform* t = path.empty() ? &transform() : transform().Find(path);
      if (!t) continue;
      for (const Slot& o : old) {
        // Compared by object, because the same part can have another slot index in the new
        // controller. Reading its transform now would take the old controller's animated pose for
        // its rest pose.
        if (o.bound && o.target.Get() == &t->gameObject()) {
          _slots[i] = o;
          break;
        }
      }
    }
  }
  // The next step binds the slots left empty here and leaves the copied ones as they are.
  _slotsBound = false;
}

// ---------------------------------------------------------------- parameters

void Animator::Warn(std::string_view key, std::string_view message) const {
  // One warning per key until the controller is replaced, so a call made every frame does not
  // flood the log. Most parameter warnings use the parameter's name as the key; other keys start
  // with a line break to stay apart from such names.
  for (const std::string& w : _warned)
    if (w == key) return;
  _warned.emplace_back(key);
  Log::Warning(Format("Animator on \"{0}\"{1}: {2}", gameObject().Name(),
                      _controller && !_controller->Name().empty()
                          ? Format(" ({0})", _controller->Name())
                          : std::string(),
                      message));
}

int Animator::ParameterIndex(std::string_view name) const {
  return _controller ? _controller->ParameterIndex(name) : -1;
}

bool Animator::HasParameter(std::string_view name) const { return ParameterIndex(name) >= 0; }

// Finds a parameter and checks its type; the index may be used only when the result is true. With
// triggersToo a trigger passes for the wanted type, which is how GetBool can read one.
bool Animator::ResolveParameter(std::string_view name, AnimatorParameterType type, int& index,
                                const char* what, bool triggersToo) const {
  if (!_controller) {
    Warn("\n", "has no controller; parameters are ignored");
    return false;
  }
  index = _controller->ParameterIndex(name);
  if (index < 0) {
    Warn(name, Format("{0} \"{1}\": there is no such parameter", what, name));
    return false;
  }
  const AnimatorParameterType actual = _controller->Data().parameters[index].type;
  const bool fits = actual == type || (triggersToo && actual == AnimatorParameterType::Trigger);
  if (!fits) {
    Warn(name, Format("{0} \"{1}\": the parameter is a {2}", what, name, ToString(actual)));
    return false;
  }
  return true;
}

void Animator::SetBool(std::string_view name, bool value) {
  int i = -1;
  if (ResolveParameter(name, AnimatorParameterType::Bool, i, "SetBool")) _values[i].b = value;
}

void Animator::SetFloat(std::string_view name, float value) {
  int i = -1;
  if (!ResolveParameter(name, AnimatorParameterType::Float, i, "SetFloat")) return;
  // A value that is not finite could spread through a state's speed into the play head and stay
  // there. The warning has its own key, so it does not silence one about the parameter's type.
  if (!std::isfinite(value)) {
    Warn(Format("{0}\nnan", name), Format("SetFloat \"{0}\": {1} is not a number the clips "
                                          "can use; the value stays {2}",
                                          name, value, _values[i].f));
    return;
  }
  _values[i].f = value;
}

void Animator::SetInteger(std::string_view name, int value) {
  int i = -1;
  if (ResolveParameter(name, AnimatorParameterType::Int, i, "SetInteger")) _values[i].i = value;
}

// The trigger stays set until a transition that tests it starts, ResetTrigger is called, the
// animator is disabled or the controller is replaced.
void Animator::SetTrigger(std::string_view name) {
  int i = -1;
  if (ResolveParameter(name, AnimatorParameterType::Trigger, i, "SetTrigger")) _values[i].b = true;
}

void Animator::ResetTrigger(std::string_view name) {
  int i = -1;
  if (ResolveParameter(name, AnimatorParameterType::Trigger, i, "ResetTrigger"))
    _values[i].b = false;
}

bool Animator::GetBool(std::string_view name) const {
  int i = -1;
  return ResolveParameter(name, AnimatorParameterType::Bool, i, "GetBool", true) && _values[i].b;
}

float Animator::GetFloat(std::string_view name) const {
  int i = -1;
  return ResolveParameter(name, AnimatorParameterType::Float, i, "GetFloat") ? _values[i].f : 0;
}

int Animator::GetInteger(std::string_view name) const {
  int i = -1;
  return ResolveParameter(name, AnimatorParameterType::Int, i, "GetInteger") ? _values[i].i : 0;
}

// Negative speeds are accepted and play backwards; 0 holds everything.
void Animator::SetSpeed(float speed) {
  if (!std::isfinite(speed)) {
    Warn("\nspeed", Format("speed {0} is not a number; it stays {1}", speed, _speed));
    return;
  }
  _speed = speed;
}

// Leaves the system while the old mode is still set and joins again under the new one, so each
// call sees the matching mode. An animator that was not listed stays unlisted.
void Animator::SetUpdateMode(AnimatorUpdateMode mode) {
  if (mode == _updateMode) return;
  const bool listed = _system != nullptr;
  Unregister();
  _updateMode = mode;
  if (listed) Register();
}

// ---------------------------------------------------------------- states

void Animator::Play(std::string_view state, float normalizedTime) {
  const int index = _controller ? _controller->StateIndex(state) : -1;
  if (index < 0) {
    Warn(Format("\nstate {0}", state), Format("Play \"{0}\": there is no such state", state));
    return;
  }
  if (!std::isfinite(normalizedTime)) normalizedTime = 0;
  // Heads count seconds, so 0.5 into a state of 2 s starts at 1. The mark as fresh lets the first
  // step raise an event that lies exactly on the starting moment.
  _current = Playback{index, normalizedTime * _controller->States()[index].length, true};
  _next = Playback{};
  _fadeElapsed = _fadeDuration = 0;
}

// Starts a timed blend into a state, or cuts to it with Play when the duration is not above 0 or
// there is no state to fade from. Called during a fade of 0.3 s, it fades from the old source at
// 0.1 s (0.2 < 0.3) and from the old target at 0.2 s (0.4 >= 0.3).
void Animator::CrossFade(std::string_view state, float durationSeconds, float normalizedTime) {
  if (!(durationSeconds > 0) || !_controller || _current.state < 0) {
    Play(state, normalizedTime);
    return;
  }
  const int index = _controller->StateIndex(state);
  if (index < 0) {
    Warn(Format("\nstate {0}", state), Format("CrossFade \"{0}\": there is no such state", state));
    return;
  }
  if (!std::isfinite(normalizedTime)) normalizedTime = 0;
  // A fade under way gives way to the new one from whichever side shows more.
  if (_next.state >= 0 && _fadeElapsed * 2 >= _fadeDuration) _current = _next;
  _next = Playback{index, normalizedTime * _controller->States()[index].length, true};
  _fadeElapsed = 0;
  _fadeDuration = durationSeconds;
}

// During a fade this still describes the state being left. The normalized time is not wrapped, so
// it reads 2.5 halfway through the third loop, and the cycle offset is not part of it.
AnimatorStateInfo Animator::GetCurrentStateInfo() const {
  AnimatorStateInfo info;
  if (!_controller || _current.state < 0) return info;
  const State& s = _controller->States()[_current.state];
  info.name = _controller->Data().states[_current.state].name;
  info.index = _current.state;
  info.length = s.length;
  info.loop = s.loop;
  info.speed = StateSpeed(_current);
  info.normalizedTime = static_cast<float>(_current.time / s.length);
  return info;
}

// Describes the state being faded into and is left at its defaults when no fade runs.
AnimatorStateInfo Animator::GetNextStateInfo() const {
  AnimatorStateInfo info;
  if (!_controller || _next.state < 0) return info;
  const State& s = _controller->States()[_next.state];
  info.name = _controller->Data().states[_next.state].name;
  info.index = _next.state;
  info.length = s.length;
  info.loop = s.loop;
  info.speed = StateSpeed(_next);
  info.normalizedTime = static_cast<float>(_next.time / s.length);
  return info;
}

// A negative index means that no parameter scales the speed. Otherwise the two multiply: speed 2
// with a parameter of 0.5 plays at 1, and a parameter of 0 holds the state.
float Animator::StateSpeed(const Playback& p) const {
  const State& s = _controller->States()[p.state];
  return s.speedParameter >= 0 ? s.speed * _values[s.speedParameter].f : s.speed;
}

// Counted in lengths of the state. It shifts where the clip is sampled and when its events are
// due, but not the play head, so exit times and normalized time ignore it.
float Animator::CycleOffset(const Playback& p) const {
  const State& s = _controller->States()[p.state];
  return s.cycleOffsetParameter >= 0 ? _values[s.cycleOffsetParameter].f : 0.0f;
}

// ---------------------------------------------------------------- stepping

void Animator::Step(float deltaSeconds) {
  if (_stepping) {
    Warn("\nreentry", "an animator cannot be stepped from inside its own step");
    return;
  }
  if (!_controller || _current.state < 0 || !IsActiveAndEnabled()) return;
  const float delta = deltaSeconds * _speed;
  // A paused game (time scale 0) or a frozen animator holds everything, transitions too.
  if (!(delta != 0) || !std::isfinite(delta)) return;
  _stepping = true;
  if (!_slotsBound) BindSlots(false);

  // Taken before Advance clears the flag, because the exit time test below needs to know whether
  // this was the state's first step.
  const bool wasFresh = _current.fresh;
  double prevTime = 0, currTime = 0;
  Advance(_current, delta, prevTime, currTime);
  // No transition is considered while a fade runs. Conditions that come true meanwhile have to
  // last until a later step, as a set trigger does.
  if (_next.state >= 0) {
    double p = 0, c = 0;
    Advance(_next, delta, p, c);
    // The absolute value lets a fade finish when playing backwards too. It follows the animator's
    // speed but not the speeds of the two states. A fade of 0.25 s in steps of 0.1 ends on the
    // third step.
    _fadeElapsed += std::fabs(delta);
    if (_fadeElapsed + kTimeTolerance >= _fadeDuration) {
      _current = _next;
      _next = Playback{};
      _fadeElapsed = _fadeDuration = 0;
    }
  } else {
    const Transition* fire = nullptr;
    // Transitions from any state go before the current state's own, and within each list the first
    // that fits wins, so list order is priority. Exit times are not looked at here.
    for (const Transition& t : _controller->AnyStateTransitions()) {
      if ((t.to != _current.state || t.canTransitionToSelf) && ConditionsHold(t)) {
        fire = &t;
        break;
      }
    }
    if (!fire) {
      for (const Transition& t : _controller->States()[_current.state].transitions) {
        if ((!t.hasExitTime || ExitTimePassed(t, prevTime, currTime, wasFresh)) &&
            ConditionsHold(t)) {
          fire = &t;
          break;
        }
      }
    }
    // The new state's head does not move in this step; the rest of the step is not carried over to
    // it.
    if (fire) StartTransition(*fire);
  }

  // A culled animator has still run its states and collected its events; only the writing is put
  // off. Each culled step overwrites the last snapshot, so at most one pose is owed.
  if (PoseWritesCulled()) {
    _stalePose = CurrentPoseSource();
    _poseStale = true;
  } else {
    ApplyPose(CurrentPoseSource());
  }
  // Cleared before the events go out, so a receiver may step this animator again. Dispatch comes
  // last because the animator may no longer exist when it returns.
  _stepping = false;
  if (!_pending.empty()) Dispatch();
}

// Moves one head by the step times the state's speed and reports where it was and is. Both times
// are equal when the state stands still, which ExitTimePassed takes as nothing passed.
void Animator::Advance(Playback& p, float delta, double& prevTime, double& currTime) {
  const State& s = _controller->States()[p.state];
  const double d = static_cast<double>(delta) * StateSpeed(p);
  prevTime = currTime = p.time;
  if (d == 0) return;  // a state at speed 0 holds its pose and raises nothing
  double next = p.time + d;
  // Going backwards, a state without loop stops at its start. Going forwards it runs on past its
  // length, so an exit time above 1 can still be reached.
  if (!s.loop && next < 0) next = 0;
  if (s.clip && !s.clip->Events().empty()) {
    // Both ends get the same shift, so events fire when the sampled pose reaches them and not when
    // the bare head does.
    const double offset = static_cast<double>(CycleOffset(p)) * s.length;
    CollectEvents(s, p.time + offset, next + offset, p.fresh);
  }
  p.time = next;
  p.fresh = false;
  currTime = next;
}

// Queues the events passed between two positions, in the order the head meets them. The entries
// point into the clip's own event list, so the clip has to live until Dispatch is done with them.
void Animator::CollectEvents(const State& s, double from, double to, bool inclusive) {
  const std::vector<AnimationEvent>& events = s.clip->Events();
  const double length = s.length;
  // Each event is due when the head passes it: forwards in (from, to], backwards in
  // [to, from); a state's first step also takes in its starting moment.
  const auto due = [&](double at) {
    // Both ends move by the same tolerance. With an event at 1.0, a step from 0.98 to 0.999995
    // takes it, as 1.0 <= 1.000005; the next step begins after 1.000005 and does not raise it
    // again.
    if (to > from) {
      const double lo = from + kTimeTolerance;
      return (at > lo || (inclusive && at >= from)) && at <= to + kTimeTolerance;
    }
    // The mirror image for a head running backwards.
    const double hi = from - kTimeTolerance;
    return (at < hi || (inclusive && at <= from)) && at >= to - kTimeTolerance;
  };
  if (!s.loop) {
    if (to > from) {
      for (const AnimationEvent& e : events)
        if (due(e.time)) _pending.push_back({&e, s.clip});
    } else {
      for (auto it = events.rbegin(); it != events.rend(); ++it)
        if (due(it->time)) _pending.push_back({&*it, s.clip});
    }
    return;
  }
  // Only the events are cut short; the play head still covers the whole distance.
  if (std::fabs(to - from) > kMaxLoopsPerStep * length) {
    Warn("\nloops", Format("a step ran more than {0} loops of a clip; only the last {0} raise "
                           "their events",
                           kMaxLoopsPerStep));
    from = to > from ? to - kMaxLoopsPerStep * length : to + kMaxLoopsPerStep * length;
  }
  // The end of one loop and the start of the next are the same moment; a head that starts
  // on it takes the start of the loop it plays into (going backwards, the end).
  if (to > from) {
    // Cycles are numbered from position 0. With length 1, a step from 0.9 to 2.1 visits cycles 0
    // to 2: an event at 0.5 is raised once, at 1.5, and one at 0 twice, at 1 and 2. The tolerance
    // brings in the next cycle when the head stops just short of its start.
    const auto first = static_cast<int64_t>(std::floor(from / length));
    const auto last = static_cast<int64_t>(std::floor((to + kTimeTolerance) / length));
    for (int64_t cycle = first; cycle <= last; ++cycle) {
      const double base = static_cast<double>(cycle) * length;
      for (const AnimationEvent& e : events)
        if (due(base + e.time)) _pending.push_back({&e, s.clip});
    }
  } else {
    // With length 1, a head at exactly 2 begins in cycle 1, whose end that is, and a head at 2.3
    // in cycle 2. The walk then goes down, with each cycle's events in reverse.
    const auto first = static_cast<int64_t>(std::ceil(from / length)) - 1;
    const auto last = static_cast<int64_t>(std::floor((to - kTimeTolerance) / length));
    for (int64_t cycle = first; cycle >= last; --cycle) {
      const double base = static_cast<double>(cycle) * length;
      for (auto it = events.rbegin(); it != events.rend(); ++it)
        if (due(base + it->time)) _pending.push_back({&*it, s.clip});
    }
  }
}

// All conditions have to hold, so a transition without conditions does so at once. Nothing is
// changed here; triggers are used up in StartTransition.
bool Animator::ConditionsHold(const Transition& t) const {
  for (const AnimatorController::Condition& c : t.conditions) {
    const Value& v = _values[c.parameter];
    const bool isInt =
        _controller->Data().parameters[c.parameter].type == AnimatorParameterType::Int;
    bool holds = false;
    switch (c.mode) {
      // Bools and triggers share the same field, so this covers both.
      case ConditionMode::If:
        holds = v.b;
        break;
      case ConditionMode::IfNot:
        holds = !v.b;
        break;
      case ConditionMode::Greater:
        holds = isInt ? static_cast<float>(v.i) > c.threshold : v.f > c.threshold;
        break;
      case ConditionMode::Less:
        holds = isInt ? static_cast<float>(v.i) < c.threshold : v.f < c.threshold;
        break;
      case ConditionMode::Equals:
        // Equality reads the integer value and cuts the fraction off the threshold: 2.9 tests for
        // 2.
        holds = v.i == static_cast<int>(c.threshold);
        break;
      case ConditionMode::NotEqual:
        holds = v.i != static_cast<int>(c.threshold);
        break;
    }
    if (!holds) return false;
  }
  return true;
}

// Tells whether the step just made by the current state passed the transition's exit time, using
// the same shifted bounds as the events. A head that stands still or runs backwards does not pass
// one.
bool Animator::ExitTimePassed(const Transition& t, double prevTime, double currTime,
                              bool fresh) const {
  if (!(currTime > prevTime)) return false;
  const double length = _controller->States()[_current.state].length;
  const double lo = fresh ? prevTime : prevTime + kTimeTolerance;
  const double hi = currTime + kTimeTolerance;
  double at = static_cast<double>(t.exitTime) * length;
  // An exit time of 1 or more is a single moment. A head running forwards passes it in one step
  // only, and if the conditions fail in that step the chance is gone.
  if (t.exitTime < 1) {
    // Below 1 the exit comes round again on every loop.
    const double loops = std::max(0.0, std::ceil((lo - at) / length));
    // Moves the exit to the first loop that can still contain it. With length 2 and exit time 0.75
    // the exit is at 1.5; for a step from 3.4 to 3.6 one loop is added, and 3.5 lies inside the
    // step.
    at += loops * length;
    // An exit exactly on the open lower bound belonged to the step before, so the next loop's is
    // meant.
    if (!fresh && at <= lo) at += length;
  }
  return (fresh ? at >= lo : at > lo) && at <= hi;
}

// Uses up only the triggers this transition tests; others stay set for later ones. The offset is a
// fraction of the destination's length, so 0.25 of 2 s starts at 0.5 s. Without a duration the
// state changes at once.
void Animator::StartTransition(const Transition& t) {
  const auto& params = _controller->Data().parameters;
  for (const AnimatorController::Condition& c : t.conditions)
    if (params[c.parameter].type == AnimatorParameterType::Trigger) _values[c.parameter].b = false;
  Playback dest{t.to, static_cast<double>(t.offset) * _controller->States()[t.to].length, true};
  if (t.duration <= 0) {
    _current = dest;
    _next = Playback{};
    _fadeElapsed = _fadeDuration = 0;
  } else {
    _next = dest;
    _fadeElapsed = 0;
    _fadeDuration = t.duration;
  }
}

// ---------------------------------------------------------------- pose

void Animator::Rebind() { BindSlots(true); }

// Finds the part for each slot: all of them when asked to, otherwise only those without a living
// target. The slots count as bound even if a part is missing, so the search is not repeated on
// every step but waits for Rebind or another controller.
void Animator::BindSlots(bool all) {
  _slotsBound = true;
  if (!_controller) return;
  const std::vector<std::string>& paths = _controller->SlotPaths();
  _slots.resize(paths.size());
  for (size_t i = 0; i < paths.size(); ++i) {
    Slot& s = _slots[i];
    if (s.target && !all) continue;
    Transform* t = paths[i].empty() ? &transform() : transform().Find(paths[i]);
    if (!t) {
      // An empty target makes ApplyPose skip this slot.
      s.target = Handle<GameObject>();
      Warn(Format("\npath {0}", paths[i]),
           Format("no part at \"{0}\" below the animator; its tracks do nothing", paths[i]));
      continue;
    }
    // A part found again keeps the pose it rests in; a new one rests where it stands now.
    const bool same = s.bound && s.target.Get() == &t->gameObject();
    s.target = t->gameObject().GetHandle();
    // A part already being animated shows a clip's pose, not its own, so its rest pose must not be
    // read again.
    if (!same) {
      s.restPosition = t->LocalPosition();
      s.restRotation = t->LocalRotation();
      s.restScale = t->LocalScale();
    }
    s.bound = true;
  }
}

// Copies all that a pose depends on. The offsets are read from the parameters now, so a pose
// written later is not changed by parameters set in between.
Animator::PoseSource Animator::CurrentPoseSource() const {
  PoseSource s;
  s.current = _current;
  s.next = _next;
  s.fadeElapsed = _fadeElapsed;
  s.fadeDuration = _fadeDuration;
  s.currentOffset = _current.state >= 0 ? CycleOffset(_current) : 0;
  s.nextOffset = _next.state >= 0 ? CycleOffset(_next) : 0;
  return s;
}

// An animator that is not listed with a system writes its poses whatever the mode.
bool Animator::PoseWritesCulled() const {
  return _cullingMode == AnimatorCullingMode::CullUpdateTransforms && _system &&
         !_system->PoseWritesWanted();
}

// A pose still owed is written at once, as the next step may be long in coming, for instance at
// speed 0.
void Animator::SetCullingMode(AnimatorCullingMode mode) {
  _cullingMode = mode;
  if (mode == AnimatorCullingMode::AlwaysAnimate) SyncPose();
}

// The snapshot holds state indices of the current controller, which is why SetController calls
// this before it swaps controllers.
void Animator::SyncPose() {
  if (!_poseStale) return;
  _poseStale = false;
  if (_controller && _stalePose.current.state >= 0) ApplyPose(_stalePose);
}

// Starts every slot from its rest pose, so a part the state has no track for goes back there
// instead of keeping what the previous state left. A state without a clip is the rest pose alone.
// The output must already have one entry per slot.
void Animator::SamplePose(const Playback& p, float cycleOffset, std::vector<Pose>& out) const {
  const State& s = _controller->States()[p.state];
  for (size_t i = 0; i < _slots.size(); ++i) {
    out[i].position = _slots[i].restPosition;
    out[i].rotation = _slots[i].restRotation;
    out[i].scale = _slots[i].restScale;
  }
  if (!s.clip) return;
  const float at =
      ClipTime(s, p.time + static_cast<double>(cycleOffset) * static_cast<double>(s.length));
  const std::vector<AnimationTrack>& tracks = s.clip->Tracks();
  for (size_t k = 0; k < tracks.size(); ++k) {
    // trackSlots runs parallel to the clip's tracks and gives the slot each one drives.
    Pose& pose = out[s.trackSlots[k]];
    const AnimationTrack& track = tracks[k];
    switch (track.Property()) {
      case AnimatedProperty::Position:
        pose.position = track.SampleVector(at);
        break;
      case AnimatedProperty::EulerRotation:
      case AnimatedProperty::Rotation:
        pose.rotation = track.SampleRotation(at);
        break;
      case AnimatedProperty::Scale:
        pose.scale = track.SampleVector(at);
        break;
    }
  }
}

void Animator::ApplyPose(const PoseSource& source) {
  _poseStale = false;
  const size_t n = _slots.size();
  if (n == 0) return;
  // The pose buffers are members, so steps reuse their memory.
  _poseA.resize(n);
  SamplePose(source.current, source.currentOffset, _poseA);
  if (source.next.state >= 0 && source.fadeDuration > 0) {
    _poseB.resize(n);
    SamplePose(source.next, source.nextOffset, _poseB);
    // The weight is the share of the incoming state: 0.05 s into a fade of 0.2 s gives 0.25. Parts
    // that only one of the states moves blend to or from their rest pose.
    const float w = Clamp01(source.fadeElapsed / source.fadeDuration);
    for (size_t i = 0; i < n; ++i) {
      _poseA[i].position = glm::mix(_poseA[i].position, _poseB[i].position, w);
      _poseA[i].rotation = glm::slerp(_poseA[i].rotation, _poseB[i].rotation, w);
      _poseA[i].scale = glm::mix(_poseA[i].scale, _poseB[i].scale, w);
    }
  }
  // Channels not marked for a slot are left alone, so other code can drive, say, the scale of a
  // part whose rotation is animated.
  const std::vector<uint8_t>& channels = _controller->SlotChannels();
  for (size_t i = 0; i < n; ++i) {
    GameObject* target = _slots[i].target.Get();
    // Parts can be destroyed between steps; the handle then gives null.
    if (!target || target->IsDestroying()) continue;
    Transform& t = target->transform();
    // A part that holds still (a held pose, a clip's flat stretch) is left alone: rewriting
    // it would mark everything below it moved, and the physics would follow it for nothing.
    const Pose& pose = _poseA[i];
    if ((channels[i] & kChannelPosition) && t.LocalPosition() != pose.position)
      t.SetLocalPosition(pose.position);
    if ((channels[i] & kChannelRotation) && t.LocalRotation() != glm::normalize(pose.rotation))
      t.SetLocalRotation(pose.rotation);
    if ((channels[i] & kChannelScale) && t.LocalScale() != pose.scale) t.SetLocalScale(pose.scale);
  }
}

// ---------------------------------------------------------------- events

int Animator::AddEventListener(std::function<void(const AnimationEvent&)> listener) {
  // Ids only count up, so an old id cannot remove a later listener. A listener added during a
  // dispatch misses the event being delivered but gets the next one of the same batch.
  const int id = _nextListenerId++;
  _listeners.emplace_back(id, std::move(listener));
  return id;
}

void Animator::RemoveEventListener(int id) {
  for (auto& [each, fn] : _listeners) {
    if (each != id) continue;
    if (_dispatching > 0) {
      // Blanked, not erased: a dispatch is walking the list.
      fn = nullptr;
      _listenersHoley = true;
    } else {
      // Erasing upsets the loop over the same list, so the method returns right after.
      std::erase_if(_listeners, [id](const auto& l) { return l.first == id; });
    }
    return;
  }
}

// Delivers the collected events in order, each first to the receiving components of this object
// and then to the listeners. If the animator is destroyed or switched off on the way, the
// remaining events are dropped.
void Animator::Dispatch() {
  // Receivers may replace the controller or destroy this animator: keep the clips alive and
  // ask after every call whether this animator still runs.
  std::shared_ptr<const AnimatorController> keep = _controller;
  // Moved out first, so that a receiver stepping this animator fills an empty list. Such a nested
  // batch is delivered in full before the rest of this one.
  std::vector<Pending> events = std::move(_pending);
  _pending.clear();
  const Handle<Component> self = GetHandle();

  struct Receiver {
    Handle<Component> handle;
    IAnimationEventReceiver* receiver;
  };
  std::vector<Receiver> receivers;
  // Gathered before any call, since a receiver may add or remove components and upset the walk.
  // The handles are checked again before each use.
  for (const auto& c : gameObject().Components()) {
    if (auto* r = dynamic_cast<IAnimationEventReceiver*>(c.get()))
      receivers.push_back({c->GetHandle(), r});
  }

  // The handle has to be asked first: once the animator is gone, its own methods may not be
  // called.
  const auto running = [&] { return self.IsAlive() && IsActiveAndEnabled(); };
  ++_dispatching;
  bool stopped = false;
  for (const Pending& p : events) {
    // A copy, because the clip is shared and its event must not carry this animator.
    AnimationEvent event = *p.event;
    event.clip = p.clip;
    event.animator = this;
    for (const Receiver& r : receivers) {
      Component* c = r.handle.Get();
      // An earlier receiver may have destroyed or disabled this one since the list was made.
      if (!c || c->IsDestroying() || !c->IsActiveAndEnabled()) continue;
      r.receiver->OnAnimationEvent(event);
      if (!running()) {
        stopped = true;
        break;
      }
    }
    if (stopped) break;
    // During a dispatch the list can only grow, as removed entries are just blanked, so these
    // indices stay valid.
    const size_t n = _listeners.size();
    for (size_t i = 0; i < n; ++i) {
      if (!_listeners[i].second) continue;
      // A copy: the listener may remove itself, or add others, while it runs.
      std::function<void(const AnimationEvent&)> fn = _listeners[i].second;
      fn(event);
      if (!running()) {
        stopped = true;
        break;
      }
    }
    if (stopped) break;
  }
  // Past this point members are used again, which a destroyed animator no longer has.
  if (!self.IsAlive()) return;
  --_dispatching;
  // Only the outermost dispatch may erase the blanks, since the outer ones still walk the list by
  // index.
  if (_dispatching == 0 && _listenersHoley) {
    std::erase_if(_listeners, [](const auto& l) { return !l.second; });
    _listenersHoley = false;
  }
  // Hand the buffer back so that the next step with events does not allocate again.
  if (_pending.empty() && _pending.capacity() < events.capacity()) {
    // Clearing keeps the memory but drops pointers into a clip that may go away with the
    // controller held here.
    events.clear();
    _pending = std::move(events);
  }
}

}  // namespace engine
