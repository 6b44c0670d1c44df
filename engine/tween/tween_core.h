#pragma once
// The tween machinery behind the handles: one TweenCore per tween, owned by the manager (or
// by the sequence it was put into). Not for game code.
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <variant>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/tween/curve.h"
#include "engine/tween/easing.h"
#include "engine/tween/tween.h"

namespace engine {

class GameObject;

namespace detail {

using TweenValue = std::variant<float, Vec2, Vec3, Quat, Color>;

class SequenceCore;

class TweenCore {
 public:
  explicit TweenCore(TweenManager& manager);
  virtual ~TweenCore() = default;
  TweenCore(const TweenCore&) = delete;
  TweenCore& operator=(const TweenCore&) = delete;

  virtual bool IsSequence() const { return false; }

  // One frame or physics step of a top-level tween.
  void TopUpdate(float dt);
  // Moved by the sequence that owns it; `local` counts from the item's start, delay included.
  void GotoNested(double local, bool fire);
  // Back to the start values without callbacks, as a restarting loop needs.
  virtual void Rewind();
  void Kill(bool complete);
  // Jumps to the end; an endless loop ends its current pass.
  void Finish(bool fire);
  void Restart();
  void Seek(double position);

  double FullDuration() const;
  // The time an item takes inside a sequence: its delay and all its passes (one pass when
  // it loops forever, which a sequence cannot hold).
  double NestedSpan() const;
  float EaseAt(float fraction) const;

  virtual bool SetFrom(const TweenValue& value, bool relative);
  virtual bool SetFromEnd();

  TweenManager* manager;
  SequenceCore* parent = nullptr;

  // Settings
  double duration = 0;
  float delay = 0;
  int loops = 1;
  LoopType loopType = LoopType::Restart;
  Ease ease = Ease::OutQuad;
  float overshoot = kDefaultOvershoot;
  std::shared_ptr<const AnimationCurve> curve;
  UpdateKind updateKind = UpdateKind::Frame;
  bool ignoreTimeScale = false;
  bool autoKill = true;
  bool relative = false;
  const void* target = nullptr;
  // The object whose transform the tween drives: when it goes, the tween goes.
  Handle<GameObject> targetObject;
  bool hasTargetObject = false;
  Handle<GameObject> link;
  bool hasLink = false;
  LinkBehaviour linkBehaviour = LinkBehaviour::KillOnDestroy;
  std::function<void()> onStart, onUpdate, onStepComplete, onComplete, onKill;

  // State
  bool playing = true;
  bool started = false;
  bool complete = false;
  bool killed = false;
  // Started with its target already gone: inside a sequence it just keeps still.
  bool inert = false;
  double delayElapsed = 0;
  double position = 0;  // after the delay, all passes
  int completedLoops = 0;
  // Counts jumps, so a step whose callback moved the tween (completed, restarted it) stops
  // instead of undoing that move with its stale view.
  uint32_t moves = 0;
  // While jumping to the end, kills wait until the jump (and its OnComplete) is done.
  bool finishing = false;
  bool killPending = false;

 protected:
  // Reads the start values; false when the target is gone.
  virtual bool Startup() = 0;
  // Shows the tween at `passTime` of pass `loop`; yoyo passes arrive already mirrored.
  virtual void Render(double passTime, int loop, bool fire) = 0;
  virtual void KillChildren() {}

  bool TargetGone() const { return hasTargetObject && !targetObject.IsAlive(); }
  void Fire(const std::function<void()>& fn);
  bool BeginPlay(bool nested);
  void GotoPosition(double target, bool fire, bool finish);
};

class SequenceCore final : public TweenCore {
 public:
  explicit SequenceCore(TweenManager& manager);
  bool IsSequence() const override { return true; }
  void Rewind() override;

  struct Item {
    double start = 0;
    std::shared_ptr<TweenCore> tween;  // or a callback
    std::function<void()> callback;
  };
  // Keeps items ordered by start time; equal times keep the order they were added in.
  void Insert(double at, std::shared_ptr<TweenCore> tween, std::function<void()> callback);
  void Shift(double by);
  const std::vector<Item>& Items() const { return _items; }

  double lastStart = 0;  // where Join puts the next item

 protected:
  bool Startup() override { return true; }
  void Render(double passTime, int loop, bool fire) override;
  void KillChildren() override;

 private:
  void MoveTo(double to, bool fire);
  void MoveTweens(double to, bool fire);

  std::vector<Item> _items;
  double _renderTime = -1;  // before the start, so items at 0 run on the first step
  int _renderLoop = -1;
};

// Arithmetic the value tweens share.
template <class T>
T Mix(const T& a, const T& b, float t) {
  if constexpr (std::is_same_v<T, Quat>) {
    return glm::normalize(glm::slerp(a, b, t));
  } else if constexpr (std::is_same_v<T, Color>) {
    return LerpColor(a, b, t);
  } else {
    return a + (b - a) * t;
  }
}

template <class T>
T Offset(const T& base, const T& delta) {
  if constexpr (std::is_same_v<T, Quat>) {
    return glm::normalize(base * delta);
  } else if constexpr (std::is_same_v<T, Color>) {
    return {base.r + delta.r, base.g + delta.g, base.b + delta.b, base.a + delta.a};
  } else {
    return base + delta;
  }
}

// `times` repeats of the change from a to b, added to `base`.
template <class T>
T Repeat(const T& base, const T& a, const T& b, int times) {
  const float k = static_cast<float>(times);
  if constexpr (std::is_same_v<T, Quat>) {
    Quat delta = glm::normalize(glm::inverse(a) * b);
    float angle = glm::angle(delta);
    if (angle < 1e-6f) return base;
    return glm::normalize(base * glm::angleAxis(angle * k, glm::axis(delta)));
  } else if constexpr (std::is_same_v<T, Color>) {
    return {base.r + (b.r - a.r) * k, base.g + (b.g - a.g) * k, base.b + (b.b - a.b) * k,
            base.a + (b.a - a.a) * k};
  } else {
    return base + (b - a) * k;
  }
}

template <class T>
class ValueTween final : public TweenCore {
 public:
  ValueTween(TweenManager& manager, std::function<T()> get, std::function<void(T)> set, T end)
      : TweenCore(manager), _get(std::move(get)), _set(std::move(set)), _endGiven(end) {}

  bool SetFrom(const TweenValue& value, bool fromRelative) override {
    T v{};
    if (const T* same = std::get_if<T>(&value)) {
      v = *same;
    } else if (const Vec3* euler = std::get_if<Vec3>(&value)) {
      if constexpr (!std::is_same_v<T, Quat>)
        return false;
      else
        v = QuatFromEuler(*euler);
    } else {
      return false;
    }
    if (TargetGone()) return true;
    _start = fromRelative ? Offset(_get(), v) : v;
    _from = From::Value;
    _set(_start);
    return true;
  }

  bool SetFromEnd() override {
    if (TargetGone()) return true;
    _end = _get();
    _start = relative ? Offset(_end, _endGiven) : _endGiven;
    _from = From::Flip;
    _set(_start);
    return true;
  }

 protected:
  bool Startup() override {
    if (TargetGone()) return false;
    if (_from == From::None) _start = _get();
    if (_from != From::Flip) _end = relative ? Offset(_start, _endGiven) : _endGiven;
    return true;
  }

  void Render(double passTime, int loop, bool) override {
    if (inert || TargetGone()) return;
    const float e = EaseAt(duration > 0 ? static_cast<float>(passTime / duration) : 1.0f);
    T a = _start;
    T b = _end;
    if (loopType == LoopType::Incremental && loop > 0) {
      a = Repeat(_start, _start, _end, loop);
      b = Repeat(_end, _start, _end, loop);
    }
    // The ends are set exactly, not as the arithmetic rounds them.
    _set(e == 0 ? a : e == 1 ? b : Mix(a, b, e));
  }

 private:
  std::function<T()> _get;
  std::function<void(T)> _set;
  T _endGiven;
  T _start{};
  T _end{};
  // Value: the start was given; Flip: start and end were swapped round the current value.
  enum class From { None, Value, Flip } _from = From::None;
};

}  // namespace detail
}  // namespace engine
