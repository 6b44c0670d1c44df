#pragma once
// Tween handles. A tween animates one value (or a sequence animates several tweens) over
// time; the TweenManager service owns them and steps them every frame or every physics
// step. A handle is weak: it never keeps a tween alive, every call on a finished or killed
// tween (or on an empty handle) does nothing, and IsActive() says whether it still runs.
//
// Settings apply to a tween that has not started yet (start values are read when its delay
// is over, or when its sequence reaches it); ease and callbacks may change at any time.
#include <functional>
#include <memory>

#include "engine/core/math.h"
#include "engine/tween/curve.h"
#include "engine/tween/easing.h"

namespace engine {

class GameObject;
class Sequence;
class Tween;
class TweenManager;
struct Tweens;

namespace detail {
class TweenCore;
class SequenceCore;
}  // namespace detail

enum class LoopType {
  Restart,      // every pass starts again from the start value
  Yoyo,         // every second pass runs backwards
  Incremental,  // every pass starts where the last one ended (plain tweens and paths only)
};

enum class UpdateKind {
  Frame,  // once per frame, after the components' Update
  Fixed,  // once per physics step, with the physics of that step
};

// What a tween does when the object it is linked to goes away or goes inactive. Every kind
// kills the tween when the object is destroyed.
enum class LinkBehaviour {
  KillOnDestroy,
  PauseWhileInactive,
  KillWhenInactive,
  CompleteWhenInactive,
};

// The calls shared by Tween and Sequence; each setter returns the handle it was called on.
template <class Self>
class TweenControls {
 public:
  using Callback = std::function<void()>;

  Self& SetEase(Ease ease, float overshoot = kDefaultOvershoot);
  // The curve maps the tween's time fraction onto its time span (first to last key); its
  // value is the fraction of the change, so a curve ending at 0.5 stops halfway.
  Self& SetEase(const AnimationCurve& curve);
  Self& SetDelay(float seconds);
  // -1 (any negative number) loops forever; 0 counts as 1.
  Self& SetLoops(int loops, LoopType type = LoopType::Restart);
  Self& SetUpdate(UpdateKind kind, bool ignoreTimeScale = false);
  Self& SetUpdate(bool ignoreTimeScale) { return SetUpdate(UpdateKind::Frame, ignoreTimeScale); }
  Self& SetLink(GameObject& obj, LinkBehaviour behaviour = LinkBehaviour::KillOnDestroy);
  // What TweenManager::Kill(target) matches; transform tweens set their transform.
  Self& SetTarget(const void* target);
  // A tween that is not auto-killed stays, complete, until it is killed.
  Self& SetAutoKill(bool autoKill);
  // The end value is an offset from the start value (a rotation applied after it).
  Self& SetRelative(bool relative = true);
  // Without a value: runs from the end value given at creation back to the current value.
  // With a value: runs from that value (an offset from the current one when `relative`) to
  // the end value given at creation. Either way the start is shown at once, so nothing
  // flickers through a delay. Rotations accept Euler degrees as a Vec3. Set SetRelative
  // before From().
  Self& From();
  Self& From(float value, bool relative = false);
  Self& From(const Vec2& value, bool relative = false);
  Self& From(const Vec3& value, bool relative = false);
  Self& From(const Quat& value, bool relative = false);
  Self& From(const Color& value, bool relative = false);

  // OnStart fires once, when the delay is over. OnStepComplete fires at the end of every
  // pass of a loop, OnComplete once at the very end, OnKill whenever the tween goes.
  Self& OnStart(Callback fn);
  Self& OnUpdate(Callback fn);
  Self& OnStepComplete(Callback fn);
  Self& OnComplete(Callback fn);
  Self& OnKill(Callback fn);

  // With `complete`, the tween first jumps to its end value and OnComplete runs (once).
  void Kill(bool complete = false);
  // Jumps to the end and fires OnComplete; an infinite loop ends its current pass.
  void Complete();
  void Pause();
  void Play();
  // Back to the start (and through the delay again), playing.
  void Restart();
  // Jumps to `seconds` after the delay (loops included) without firing callbacks.
  void Goto(float seconds, bool andPlay = false);

  bool IsActive() const;   // not killed
  bool IsPlaying() const;  // active, not paused, not complete
  bool IsComplete() const;
  bool IsNested() const;  // part of a sequence, which controls it
  // Time played after the delay; `includeLoops` false gives the time within the pass.
  float Elapsed(bool includeLoops = true) const;
  // One pass, or all passes (infinity when looping forever).
  float Duration(bool includeLoops = false) const;
  float Delay() const;
  int CompletedLoops() const;
  explicit operator bool() const { return IsActive(); }

 protected:
  TweenControls() = default;
  explicit TweenControls(std::weak_ptr<detail::TweenCore> core) : _core(std::move(core)) {}
  Self& Me() { return static_cast<Self&>(*this); }
  std::shared_ptr<detail::TweenCore> Lock() const { return _core.lock(); }

  std::weak_ptr<detail::TweenCore> _core;

  friend class Sequence;
  friend class TweenManager;
  friend struct Tweens;
};

class Tween : public TweenControls<Tween> {
 public:
  Tween() = default;

 private:
  explicit Tween(std::weak_ptr<detail::TweenCore> core) : TweenControls(std::move(core)) {}
  friend class Sequence;
  friend class TweenManager;
  friend struct Tweens;
};

// A timeline of tweens, intervals and callbacks played as one tween. The tweens added are
// owned and stepped by the sequence: their delays and loops count in the timeline, while
// their update kind and link give way to the sequence's. The sequence's loops and ease apply
// to the whole timeline. Items are added before the sequence starts, and before it is itself
// put into another sequence.
class Sequence : public TweenControls<Sequence> {
 public:
  Sequence() = default;
  operator Tween() const { return Tween(_core); }

  // At the end of the timeline.
  Sequence& Append(const Tween& tween);
  // At the start of the item added last.
  Sequence& Join(const Tween& tween);
  Sequence& Insert(float atTime, const Tween& tween);
  // At the start, moving everything else later.
  Sequence& Prepend(const Tween& tween);
  Sequence& AppendInterval(float seconds);
  Sequence& PrependInterval(float seconds);
  Sequence& AppendCallback(Callback fn);
  Sequence& InsertCallback(float atTime, Callback fn);

 private:
  explicit Sequence(std::weak_ptr<detail::TweenCore> core) : TweenControls(std::move(core)) {}
  std::shared_ptr<detail::SequenceCore> Editable(const char* what) const;
  friend class TweenManager;
  friend struct Tweens;
};

extern template class TweenControls<Tween>;
extern template class TweenControls<Sequence>;

}  // namespace engine
