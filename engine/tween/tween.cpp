/*
 * Drives tweens and sequences through time and implements the handles that configure them.
 * TopUpdate turns a frame step into a position, GotoPosition splits that into a pass and a time
 * within it, and Render shows the result. A sequence's Render walks its items and moves each child
 * through GotoNested, which leads back into GotoPosition. Callbacks may kill or move a tween at
 * many points, so the walks compare `killed` and the `moves` counter after calling out and stop
 * when either has changed. Handle methods lock the core first and do nothing harmful when it is
 * gone.
 */
#include "engine/tween/tween.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/tween/tween_core.h"
#include "engine/tween/tween_manager.h"

namespace engine {
namespace detail {

namespace {
// An endless loop of a very short tween under a long frame could otherwise spin here; past
// this many passes in one step, the passes in between are skipped.
constexpr int64_t kMaxPassesPerStep = 1000;
// Stands in for the pass count of an endless tween, so the same integer arithmetic serves both
// kinds.
constexpr int64_t kEndless = INT64_MAX;
// Pass numbers stay well inside the range, so a pass plus one never overflows.
constexpr int64_t kPassCap = kEndless / 2;
// Times add up from float steps; a tween that is this close to an end has reached it.
constexpr double kTimeEpsilon = 1e-5;
}  // namespace

// ---------------------------------------------------------------- TweenCore

TweenCore::TweenCore(TweenManager& m) : manager(&m), ease(m.DefaultEase()) {}

void TweenCore::Fire(const std::function<void()>& fn) {
  if (!fn) return;
  // A callback may set a new callback of the same kind; it must not destroy itself mid-call.
  std::function<void()> call = fn;
  call();
}

// Leaves the delay out: duration 2 with 3 loops is 6, and a loop count of 0 counts as one pass.
double TweenCore::FullDuration() const {
  if (loops < 0) return std::numeric_limits<double>::infinity();
  return duration * std::max(loops, 1);
}

// The room a tween takes up in a sequence, delay included: delay 0.5, duration 2 and 3 loops make
// 6.5. Endless loops count as one pass, which keeps the span finite.
double TweenCore::NestedSpan() const { return delay + duration * std::max(loops, 1); }

// A curve with keys takes precedence over the named ease. The fraction is spread over the curve's
// own time range: for keys from 1 to 3, fraction 0.25 reads the curve at 1.5.
float TweenCore::EaseAt(float fraction) const {
  if (curve && !curve->Empty()) {
    const float f = Clamp01(fraction);
    return curve->Evaluate(curve->StartTime() + (curve->EndTime() - curve->StartTime()) * f);
  }
  return Evaluate(ease, fraction, overshoot);
}

// The base refuses both forms of From; the handle methods turn the false into a warning.
bool TweenCore::SetFrom(const TweenValue&, bool) { return false; }
bool TweenCore::SetFromEnd() { return false; }

// Runs once per tween, since `started` is never cleared here or by Restart. When Startup fails, a
// top-level tween is killed, but a nested one only goes inert, so its sequence keeps its timing
// and passes over it. The result is also false if onStart killed the tween.
bool TweenCore::BeginPlay(bool nested) {
  started = true;
  if (!Startup()) {
    if (nested) {
      inert = true;
      return false;
    }
    Kill(false);
    return false;
  }
  Fire(onStart);
  return !killed;
}

// The target and link checks come before the `complete` and `playing` checks, so even a paused or
// finished tween is killed once its object is gone.
void TweenCore::TopUpdate(float dt) {
  if (killed) return;
  if (TargetGone()) {
    Kill(false);
    return;
  }
  if (hasLink) {
    GameObject* obj = link.Get();
    if (!obj) {
      Kill(false);
      return;
    }
    // PauseWhileInactive simply returns without adding time, so the tween resumes where it stood.
    // The remaining behaviours kill it, and CompleteWhenInactive first takes it to its end.
    if (linkBehaviour != LinkBehaviour::KillOnDestroy && !obj->ActiveInHierarchy()) {
      if (linkBehaviour != LinkBehaviour::PauseWhileInactive)
        Kill(linkBehaviour == LinkBehaviour::CompleteWhenInactive);
      return;
    }
  }
  if (complete) {
    if (autoKill) Kill(false);
    return;
  }
  if (!playing) return;
  // A negative or NaN step counts as no time.
  double step = dt > 0 ? dt : 0.0;
  if (delayElapsed < delay) {
    delayElapsed += step;
    if (delayElapsed + kTimeEpsilon < delay) return;
    // Time beyond the delay is played rather than lost: delay 0.5 with 0.4 elapsed and a step of
    // 0.25 leaves 0.15 to play.
    step = std::max(0.0, delayElapsed - delay);
    delayElapsed = delay;
  } else if (started && step <= 0) {
    return;  // time stands still: nothing moves, nothing fires
  }
  if (!started && !BeginPlay(false)) return;
  GotoPosition(position + step, true, false);
  if (!killed && complete && autoKill) Kill(false);
}

// Moves to `target`, counted from the end of the delay and across all passes. With `fire` false,
// onUpdate, onStepComplete and onComplete stay silent but the state still changes. With `finish`
// true, `target` is ignored and the tween goes to its end.
void TweenCore::GotoPosition(double target, bool fire, bool finish) {
  if (killed) return;
  // Each call takes a new number, so an outer call can tell that a callback has started another
  // move.
  const uint32_t move = ++moves;
  // After every call out: stop if the callback killed the tween or moved it elsewhere.
  auto interrupted = [&] { return killed || moves != move; };
  const double d = duration;
  if (!(d > 0)) {
    // Instantaneous: any step lands on the end.
    const int passes = std::max(loops, 1);
    position = 0;
    completedLoops = passes;
    // Shows the last pass directly; the passes before it are neither rendered nor reported.
    Render(0, passes - 1, fire);
    if (interrupted()) return;
    if (fire) Fire(onUpdate);
    // An already complete tween stops here, so its completion callbacks do not fire twice.
    if (interrupted() || complete) return;
    complete = true;
    if (fire) {
      Fire(onStepComplete);
      if (!interrupted()) Fire(onComplete);
    }
    return;
  }

  const bool endless = loops < 0 && !finish;
  auto passAt = [&](double p, int64_t passes) -> int64_t {
    const double f = std::floor((p + kTimeEpsilon) / d);
    const int64_t i = f >= static_cast<double>(kPassCap) ? kPassCap : static_cast<int64_t>(f);
    // The cap keeps the very end in the last pass: with duration 2 and 3 loops, position 6 divides
    // to 3 but belongs to pass 2.
    return std::clamp<int64_t>(i, 0, passes - 1);
  };
  int64_t passes = loops > 0 ? loops : kEndless;
  // Finishing an endless tween ends it with the pass it is in: duration 2 at position 5 is in pass
  // 2, so passes becomes 3 and the end is 6.
  if (loops < 0 && finish) passes = passAt(position, kEndless) + 1;
  const double full =
      endless ? std::numeric_limits<double>::infinity() : d * static_cast<double>(passes);
  if (finish || target + kTimeEpsilon >= full) target = full;
  target = std::clamp(target, 0.0, full);

  auto passTime = [&](int64_t pass, double local) {
    // The tolerance in passAt can enter a pass slightly early and make the local time a little
    // negative, hence the clamp. Odd yoyo passes run backwards: with d = 2, local 0.5 becomes 1.5.
    local = std::clamp(local, 0.0, d);
    return (loopType == LoopType::Yoyo && (pass & 1)) ? d - local : local;
  };
  auto loopIndex = [](int64_t pass) {
    return static_cast<int>(std::min<int64_t>(pass, INT32_MAX));
  };

  const int64_t oldPass = passAt(position, passes);
  const int64_t newPass = passAt(target, passes);
  // Close every pass left behind, so sequences finish their items and callbacks run in order.
  for (int64_t p = std::max(oldPass, newPass - kMaxPassesPerStep); p < newPass; ++p) {
    // Going from 0.5 to 2.3 with duration 1 closes passes 0 and 1 at their ends here, and the code
    // below shows pass 2 at 0.3. Moving backwards skips this loop. `position` still holds the old
    // value during these callbacks.
    Render(passTime(p, d), loopIndex(p), fire);
    if (interrupted()) return;
    if (fire) Fire(onStepComplete);
    if (interrupted()) return;
  }

  position = target;
  const bool atEnd = !endless && target >= full;
  // At the end all passes count as done; otherwise the count equals the index of the current pass.
  completedLoops = loopIndex(atEnd ? passes : newPass);
  const double local = atEnd ? d : target - static_cast<double>(newPass) * d;
  // Moving away from the end clears the flag, so the tween can complete again. A repeated move to
  // the end leaves it set, and the check below then holds back a second completion.
  complete = complete && atEnd;
  Render(passTime(newPass, local), loopIndex(newPass), fire);
  if (interrupted()) return;
  if (fire) Fire(onUpdate);
  if (interrupted() || !atEnd || complete) return;
  // Set before the callbacks, so they already see the tween as complete. The last pass reports its
  // onStepComplete here, because the loop above handles only the passes left behind.
  complete = true;
  if (fire) {
    Fire(onStepComplete);
    if (!interrupted()) Fire(onComplete);
  }
}

// `local` counts from the item's start in the sequence and includes the delay: with delay 0.5,
// local 0.3 is still before the start and local 0.8 is position 0.3.
void TweenCore::GotoNested(double local, bool fire) {
  if (killed) return;
  const double p = local - delay;
  if (p < 0) {
    // Before its start: a tween already shown goes back to its start values.
    if (started && !inert) GotoPosition(0, fire, false);
    return;
  }
  if (!started && !BeginPlay(true)) return;
  if (inert) return;
  GotoPosition(p, fire, false);
}

// Puts the start values back without callbacks. A tween that never started has shown nothing, so
// there is nothing to undo.
void TweenCore::Rewind() {
  if (!started || inert || killed) return;
  GotoPosition(0, false, false);
}

// While `finishing` is set, a Kill from a callback is only noted, so the remaining completion
// callbacks still run and the kill follows afterwards. The flag also turns away a second Finish
// from inside the first.
void TweenCore::Finish(bool fire) {
  if (killed || complete || finishing) return;
  finishing = true;
  if (!started) {
    // Whatever is left of the delay is waived.
    delayElapsed = delay;
    BeginPlay(parent != nullptr);
  }
  if (!killed && !inert) GotoPosition(position, fire, true);
  finishing = false;
  if (killPending) {
    killPending = false;
    Kill(false);
  }
}

void TweenCore::Kill(bool withComplete) {
  if (killed) return;
  if (finishing) {
    killPending = true;
    return;
  }
  if (withComplete) {
    Finish(true);
    if (killed) return;  // OnComplete killed it already
  }
  // Set before the children and onKill are dealt with, so a Kill from inside onKill returns at
  // once and onKill fires a single time.
  killed = true;
  playing = false;
  KillChildren();
  Fire(onKill);
}

// Leaves `started` alone, so Startup and onStart do not run again, while the delay is waited out
// afresh.
void TweenCore::Restart() {
  if (killed) return;
  // Ends any walk in progress, even when Rewind has nothing to do.
  ++moves;
  if (started) Rewind();
  delayElapsed = 0;
  position = 0;
  completedLoops = 0;
  // Needed after Rewind, because moving a tween of zero duration lands it on its end and marks it
  // complete.
  complete = false;
  playing = true;
}

// Silent apart from onStart, which still fires if the tween had not begun. `playing` is left as it
// was.
void TweenCore::Seek(double to) {
  if (killed) return;
  if (!started) {
    delayElapsed = delay;
    if (!BeginPlay(parent != nullptr)) return;
  }
  if (inert) return;
  GotoPosition(to, false, false);
}

// ---------------------------------------------------------------- SequenceCore

SequenceCore::SequenceCore(TweenManager& m) : TweenCore(m) { ease = Ease::Linear; }

// Keeps the items sorted by start; upper_bound puts a new item after those with the same start, so
// ties run in the order they were added. The duration only grows: a span of 2 inserted at 1 makes
// it at least 3. `lastStart` is what Join uses next.
void SequenceCore::Insert(double at, std::shared_ptr<TweenCore> tween,
                          std::function<void()> callback) {
  const double span = tween ? tween->NestedSpan() : 0.0;
  if (tween) tween->parent = this;
  auto pos = std::upper_bound(_items.begin(), _items.end(), at,
                              [](double t, const Item& i) { return t < i.start; });
  _items.insert(pos, Item{at, std::move(tween), std::move(callback)});
  lastStart = at;
  duration = std::max(duration, at + span);
}

// Moves everything by the same amount, so the items stay sorted and a later Join still lines up
// with the same start.
void SequenceCore::Shift(double by) {
  for (Item& i : _items) i.start += by;
  duration += by;
  lastStart += by;
}

// Goes from last to first, so when several items change the same thing, the earliest one's start
// value is written last and stays.
void SequenceCore::Rewind() {
  if (!started || killed) return;
  for (size_t i = _items.size(); i-- > 0;)
    if (_items[i].tween) _items[i].tween->Rewind();
  // A time before 0 makes items and callbacks at exactly 0 count as not yet reached.
  _renderTime = -1;
  _renderLoop = -1;
  position = 0;
  completedLoops = 0;
  complete = false;
}

// The sequence's own ease bends the whole timeline. The clamp matters for eases that overshoot,
// which would otherwise ask for times outside it.
void SequenceCore::Render(double passTime, int loop, bool fire) {
  double t = 0;
  if (!curve && ease == Ease::Linear)
    t = passTime;  // exact: item times must not drift through a float round trip
  else if (duration > 0)
    t = std::clamp(static_cast<double>(EaseAt(static_cast<float>(passTime / duration))) * duration,
                   0.0, duration);
  if (loop != _renderLoop) {
    // A restarting pass puts every item back to its start; a yoyo pass simply turns round.
    if (_renderLoop >= 0 && loopType != LoopType::Yoyo) {
      for (size_t i = _items.size(); i-- > 0;)
        if (_items[i].tween) _items[i].tween->Rewind();
      _renderTime = -1;
    }
    _renderLoop = loop;
  }
  MoveTo(t, fire);
}

// Forwards, callbacks after `from` and up to and including `to` fire; backwards, those before
// `from` and down to and including `to`. One at 2 therefore fires when moving from 1 to 2, but not
// again when moving on from 2 in either direction.
void SequenceCore::MoveTo(double to, bool fire) {
  // A callback that kills or moves the sequence ends this walk: its view is stale.
  const uint32_t move = moves;
  auto interrupted = [&] { return killed || moves != move; };
  const double from = _renderTime;
  // Callbacks crossed run in time order, each after the tweens have been brought up to its
  // time, so even a long step runs the timeline in the order it was laid out.
  if (fire) {
    if (to >= from) {
      for (size_t i = 0; i < _items.size() && _items[i].start <= to; ++i) {
        const Item& it = _items[i];
        if (it.tween || it.start <= from) continue;
        // This changes _renderTime, which is why the comparisons use the copy in `from`.
        MoveTweens(it.start, fire);
        if (interrupted()) return;
        Fire(it.callback);
        if (interrupted()) return;
      }
    } else {
      for (size_t i = _items.size(); i-- > 0;) {
        const Item& it = _items[i];
        if (it.tween || it.start >= from || it.start < to) continue;
        MoveTweens(it.start, fire);
        if (interrupted()) return;
        Fire(it.callback);
        if (interrupted()) return;
      }
    }
  }
  MoveTweens(to, fire);
}

void SequenceCore::MoveTweens(double to, bool fire) {
  const uint32_t move = moves;
  auto interrupted = [&] { return killed || moves != move; };
  const double from = _renderTime;
  // Stored before the children move, so a rewind made by one of their callbacks is not overwritten
  // afterwards.
  _renderTime = to;
  if (to >= from) {
    // In start order: a tween that ends where the next begins finishes first, so the next
    // one reads its start values from the finished state.
    for (size_t i = 0; i < _items.size() && _items[i].start <= to; ++i) {
      const Item& it = _items[i];
      if (!it.tween) continue;
      TweenCore& child = *it.tween;
      const double end = it.start + child.NestedSpan();
      // A finished child is left alone, so it cannot write its end value over what a later item
      // has since set.
      if (to >= end && child.complete) continue;
      // Limits the child to its own span: start 1, span 2 and `to` 5 give local time 2. Children
      // that a long step jumped over completely are brought to their end in this way too.
      child.GotoNested(std::min(to, end) - it.start, fire);
      if (interrupted()) return;
    }
  } else {
    for (size_t i = _items.size(); i-- > 0;) {
      const Item& it = _items[i];
      if (!it.tween || it.start >= from) continue;
      const double end = it.start + it.tween->NestedSpan();
      // A move that stays past the child's end does not touch it.
      if (to >= end) continue;
      // Going back from 1.8 to 0.4 over items spanning 0 to 1 and 1 to 2, the second is set to
      // local 0 first and then the first to 0.4.
      it.tween->GotoNested(std::max(to, it.start) - it.start, fire);
      if (interrupted()) return;
    }
  }
}

void SequenceCore::KillChildren() {
  for (Item& it : _items)
    if (it.tween) it.tween->Kill(false);
}

}  // namespace detail

// ---------------------------------------------------------------- handles

namespace {

// A tween inside a sequence is driven by it; playing it on its own would tear the timeline.
bool Controllable(const std::shared_ptr<detail::TweenCore>& c, const char* what) {
  // A dead handle is ignored quietly; only a nested tween earns a warning.
  if (!c || c->killed) return false;
  if (c->parent) {
    Log::Warning(
        Format("Tween: {0} on a tween inside a sequence is ignored; use the sequence", what));
    return false;
  }
  return true;
}

template <class T>
bool ApplyFrom(const std::shared_ptr<detail::TweenCore>& c, const T& value, bool relative) {
  if (!c || c->killed) return false;
  if (c->started) {
    Log::Warning("Tween: From after the tween started is ignored");
    return false;
  }
  // The core accepts or refuses the value by its type; nothing is converted here.
  if (!c->SetFrom(detail::TweenValue(value), relative)) {
    Log::Warning("Tween: From with a value of another type than the tween's is ignored");
    return false;
  }
  return true;
}

}  // namespace

template <class Self>
Self& TweenControls<Self>::SetEase(Ease ease, float overshoot) {
  if (auto c = Lock()) {
    c->ease = ease;
    c->overshoot = overshoot;
    // EaseAt prefers the curve, so a leftover one would hide the new ease.
    c->curve.reset();
  }
  return Me();
}

template <class Self>
Self& TweenControls<Self>::SetEase(const AnimationCurve& curve) {
  // Stores a copy, so later changes to the caller's curve have no effect on the tween.
  if (auto c = Lock()) c->curve = std::make_shared<const AnimationCurve>(curve);
  return Me();
}

template <class Self>
Self& TweenControls<Self>::SetDelay(float seconds) {
  if (auto c = Lock()) {
    // The sequence reserved the child's span when it was added; a new delay would no longer fit
    // that slot.
    if (c->parent)
      Log::Warning("Tween: SetDelay on a tween inside a sequence is ignored; set it before adding");
    else
      c->delay = std::isfinite(seconds) ? std::max(0.0f, seconds) : 0.0f;
  }
  return Me();
}

template <class Self>
Self& TweenControls<Self>::SetLoops(int loops, LoopType type) {
  if (auto c = Lock()) {
    if (c->parent) {
      Log::Warning("Tween: SetLoops on a tween inside a sequence is ignored; set it before adding");
      return Me();
    }
    // Any negative count becomes -1 for endless, and 0 becomes a single pass.
    c->loops = loops < 0 ? -1 : std::max(loops, 1);
    c->loopType = type;
    if (type == LoopType::Incremental && c->IsSequence())
      Log::Warning("Sequence: incremental loops restart every pass of a sequence");
  }
  return Me();
}

template <class Self>
Self& TweenControls<Self>::SetUpdate(UpdateKind kind, bool ignoreTimeScale) {
  if (auto c = Lock()) {
    c->updateKind = kind;
    c->ignoreTimeScale = ignoreTimeScale;
  }
  return Me();
}

template <class Self>
Self& TweenControls<Self>::SetLink(GameObject& obj, LinkBehaviour behaviour) {
  if (auto c = Lock()) {
    // A handle rather than a pointer, so TopUpdate can find out that the object is gone.
    c->link = obj.GetHandle();
    c->hasLink = true;
    c->linkBehaviour = behaviour;
  }
  return Me();
}

template <class Self>
Self& TweenControls<Self>::SetTarget(const void* target) {
  if (auto c = Lock()) c->target = target;
  return Me();
}

template <class Self>
Self& TweenControls<Self>::SetAutoKill(bool autoKill) {
  if (auto c = Lock()) c->autoKill = autoKill;
  return Me();
}

template <class Self>
Self& TweenControls<Self>::SetRelative(bool relative) {
  if (auto c = Lock()) {
    if (c->started)
      Log::Warning("Tween: SetRelative after the tween started is ignored");
    else
      c->relative = relative;
  }
  return Me();
}

template <class Self>
Self& TweenControls<Self>::From() {
  auto c = Lock();
  if (!c || c->killed) return Me();
  if (c->started)
    Log::Warning("Tween: From after the tween started is ignored");
  else if (!c->SetFromEnd())
    Log::Warning("Tween: this kind of tween cannot run from its end value");
  return Me();
}

// The typed overloads differ only in the value they pass on; ApplyFrom does the checking and the
// warning.
template <class Self>
Self& TweenControls<Self>::From(float value, bool relative) {
  ApplyFrom(Lock(), value, relative);
  return Me();
}
template <class Self>
Self& TweenControls<Self>::From(const Vec2& value, bool relative) {
  ApplyFrom(Lock(), value, relative);
  return Me();
}
template <class Self>
Self& TweenControls<Self>::From(const Vec3& value, bool relative) {
  ApplyFrom(Lock(), value, relative);
  return Me();
}
template <class Self>
Self& TweenControls<Self>::From(const Quat& value, bool relative) {
  ApplyFrom(Lock(), value, relative);
  return Me();
}
template <class Self>
Self& TweenControls<Self>::From(const Color& value, bool relative) {
  ApplyFrom(Lock(), value, relative);
  return Me();
}

// Each setter replaces the earlier callback instead of adding to it. Doing so from within that
// callback works, because Fire runs a copy.
template <class Self>
Self& TweenControls<Self>::OnStart(Callback fn) {
  if (auto c = Lock()) c->onStart = std::move(fn);
  return Me();
}
template <class Self>
Self& TweenControls<Self>::OnUpdate(Callback fn) {
  if (auto c = Lock()) c->onUpdate = std::move(fn);
  return Me();
}
template <class Self>
Self& TweenControls<Self>::OnStepComplete(Callback fn) {
  if (auto c = Lock()) c->onStepComplete = std::move(fn);
  return Me();
}
template <class Self>
Self& TweenControls<Self>::OnComplete(Callback fn) {
  if (auto c = Lock()) c->onComplete = std::move(fn);
  return Me();
}
template <class Self>
Self& TweenControls<Self>::OnKill(Callback fn) {
  if (auto c = Lock()) c->onKill = std::move(fn);
  return Me();
}

template <class Self>
void TweenControls<Self>::Kill(bool complete) {
  auto c = Lock();
  if (Controllable(c, "Kill")) c->Kill(complete);
}

template <class Self>
void TweenControls<Self>::Complete() {
  auto c = Lock();
  if (!Controllable(c, "Complete")) return;
  c->Finish(true);
  // Finish does not look at autoKill, so it is applied here at once and not left to the next
  // update.
  if (!c->killed && c->complete && c->autoKill) c->Kill(false);
}

template <class Self>
void TweenControls<Self>::Pause() {
  auto c = Lock();
  // Only stops time; TopUpdate goes on checking the target and the link.
  if (Controllable(c, "Pause")) c->playing = false;
}

template <class Self>
void TweenControls<Self>::Play() {
  auto c = Lock();
  if (Controllable(c, "Play")) c->playing = true;
}

template <class Self>
void TweenControls<Self>::Restart() {
  auto c = Lock();
  if (Controllable(c, "Restart")) c->Restart();
}

template <class Self>
void TweenControls<Self>::Goto(float seconds, bool andPlay) {
  auto c = Lock();
  if (!Controllable(c, "Goto")) return;
  // Negative and non-finite times go to 0. The time excludes the delay and runs across all passes.
  c->Seek(std::isfinite(seconds) ? std::max(0.0f, seconds) : 0.0f);
  if (andPlay) c->playing = true;
}

template <class Self>
bool TweenControls<Self>::IsActive() const {
  auto c = Lock();
  return c && !c->killed;
}

template <class Self>
bool TweenControls<Self>::IsPlaying() const {
  auto c = Lock();
  return c && !c->killed && c->playing && !c->complete;
}

template <class Self>
bool TweenControls<Self>::IsComplete() const {
  auto c = Lock();
  // Stays true for a killed tween that had completed, as long as its core can still be locked.
  return c && c->complete;
}

template <class Self>
bool TweenControls<Self>::IsNested() const {
  auto c = Lock();
  return c && c->parent != nullptr;
}

template <class Self>
float TweenControls<Self>::Elapsed(bool includeLoops) const {
  auto c = Lock();
  if (!c) return 0;
  if (includeLoops) return static_cast<float>(c->position);
  if (c->complete) return static_cast<float>(c->duration);
  // With duration 2 and position 5, two passes are done and 1 second of the third has elapsed.
  double within = c->position - c->duration * c->completedLoops;
  return static_cast<float>(std::clamp(within, 0.0, c->duration));
}

template <class Self>
float TweenControls<Self>::Duration(bool includeLoops) const {
  auto c = Lock();
  if (!c) return 0;
  // Infinite for an endless tween when loops are included.
  return static_cast<float>(includeLoops ? c->FullDuration() : c->duration);
}

template <class Self>
float TweenControls<Self>::Delay() const {
  auto c = Lock();
  return c ? c->delay : 0.0f;
}

template <class Self>
int TweenControls<Self>::CompletedLoops() const {
  auto c = Lock();
  return c ? c->completedLoops : 0;
}

// The template bodies live in this source file, so both handle types must be instantiated here for
// other files to link.
template class TweenControls<Tween>;
template class TweenControls<Sequence>;

// ---------------------------------------------------------------- Sequence

std::shared_ptr<detail::SequenceCore> Sequence::Editable(const char* what) const {
  auto c = Lock();
  if (!c || c->killed || !c->IsSequence()) return nullptr;
  // MoveTo and MoveTweens hold references into the item list while callbacks run, so the list must
  // not change once playing has begun.
  if (c->started) {
    Log::Warning(Format("Sequence: {0} after the sequence started is ignored", what));
    return nullptr;
  }
  if (c->parent) {
    Log::Warning(Format("Sequence: {0} on a sequence inside another sequence is ignored", what));
    return nullptr;
  }
  // The IsSequence check above is what makes this downcast valid.
  return std::static_pointer_cast<detail::SequenceCore>(c);
}

namespace {

// The tween to add, or null (with the reason logged) when it cannot join the sequence.
std::shared_ptr<detail::TweenCore> Adoptable(const detail::SequenceCore& seq,
                                             const std::shared_ptr<detail::TweenCore>& child) {
  if (!child || child->killed) {
    Log::Warning("Sequence: the tween to add is gone (killed or never made)");
    return nullptr;
  }
  if (child.get() == &seq) {
    Log::Warning("Sequence: a sequence cannot hold itself");
    return nullptr;
  }
  if (child->parent) {
    Log::Warning("Sequence: the tween is already part of a sequence");
    return nullptr;
  }
  if (child->started) {
    Log::Warning("Sequence: the tween has already started; it keeps running on its own");
    return nullptr;
  }
  if (child->manager != seq.manager) {
    Log::Warning("Sequence: the tween belongs to another engine");
    return nullptr;
  }
  if (child->loops < 0) {
    Log::Warning("Sequence: a tween that loops forever plays one pass inside a sequence");
    // Changes the child itself, so that it matches the single pass NestedSpan counts for it.
    child->loops = 1;
  }
  return child;
}

// NaN, infinite and negative times all become 0, with a warning.
double NonNegative(float seconds, const char* what) {
  if (std::isfinite(seconds) && seconds >= 0) return seconds;
  Log::Warning(Format("Sequence: {0} of {1} is not a time; using 0", what, seconds));
  return 0;
}

}  // namespace

// Appending A of 1 second and B of 2 seconds puts them at 0 and 1; joining C then also starts it
// at 1.
Sequence& Sequence::Append(const Tween& tween) {
  if (auto seq = Editable("Append"))
    if (auto child = Adoptable(*seq, tween.Lock())) seq->Insert(seq->duration, child, {});
  return *this;
}

Sequence& Sequence::Join(const Tween& tween) {
  if (auto seq = Editable("Join"))
    if (auto child = Adoptable(*seq, tween.Lock())) seq->Insert(seq->lastStart, child, {});
  return *this;
}

Sequence& Sequence::Insert(float atTime, const Tween& tween) {
  if (auto seq = Editable("Insert"))
    if (auto child = Adoptable(*seq, tween.Lock()))
      seq->Insert(NonNegative(atTime, "Insert time"), child, {});
  return *this;
}

Sequence& Sequence::Prepend(const Tween& tween) {
  if (auto seq = Editable("Prepend"))
    if (auto child = Adoptable(*seq, tween.Lock())) {
      // The shift must come first, or the new tween would be pushed back together with the others.
      seq->Shift(child->NestedSpan());
      seq->Insert(0, child, {});
    }
  return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
  if (auto seq = Editable("AppendInterval")) {
    // No item is stored, only time. A Join after this starts where the interval begins, not where
    // it ends.
    seq->lastStart = seq->duration;
    seq->duration += NonNegative(seconds, "AppendInterval");
  }
  return *this;
}

Sequence& Sequence::PrependInterval(float seconds) {
  if (auto seq = Editable("PrependInterval")) seq->Shift(NonNegative(seconds, "PrependInterval"));
  return *this;
}

Sequence& Sequence::AppendCallback(Callback fn) {
  if (!fn) return *this;
  // A callback has no span, so the duration stays the same, but a following Join will start at its
  // time.
  if (auto seq = Editable("AppendCallback")) seq->Insert(seq->duration, nullptr, std::move(fn));
  return *this;
}

Sequence& Sequence::InsertCallback(float atTime, Callback fn) {
  if (!fn) return *this;
  if (auto seq = Editable("InsertCallback"))
    seq->Insert(NonNegative(atTime, "InsertCallback time"), nullptr, std::move(fn));
  return *this;
}

}  // namespace engine
