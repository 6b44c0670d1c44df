/*
 * Builds the tweens game code asks for. Each factory wraps what is to be animated in closures that
 * read and write it, puts them into a TweenCore, sets duration and target, and hands the core to a
 * TweenManager, which owns it while the caller gets a weak handle. Nothing is read at creation:
 * getters run when the tween starts, or earlier if From() needs the value. Transform tweens find
 * the manager through their object, the others through the current engine. A missing engine,
 * callable, pointer or path point is logged and gives an empty handle, while a bad duration only
 * becomes 0.
 */
#include "engine/tween/tweens.h"

#include <cmath>
#include <memory>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/tween/tween_core.h"

namespace engine {

namespace {

using detail::TweenCore;

// Negative, NaN and infinite durations become 0, which the Render methods treat as time fraction
// 1, so such a tween shows its end instead of dividing by zero.
float CheckedDuration(float duration, const char* what) {
  if (std::isfinite(duration) && duration >= 0) return duration;
  Log::Warning(Format("Tweens: {0} with duration {1}; using 0", what, duration));
  return 0;
}

// Ends given a hair off unit length are kept as given, so the tween lands exactly on them.
Quat Unit(const Quat& q) {
  // A length of 1.00005 is within the tolerance and stays as it is; a length of 2 is divided down
  // to 1. A zero quaternion also comes back unchanged, since dividing by its length would give
  // NaNs.
  const float len = glm::length(q);
  return std::fabs(len - 1) > 1e-4f && len > 0 ? q / len : q;
}

// Uses the engine the object belongs to, so tweens on a transform do not depend on
// Engine::Current().
TweenManager& ManagerOf(Transform& t) { return t.gameObject().GetEngine().Service<TweenManager>(); }

// The setters capture a raw Transform pointer, and the handle stored here is what lets
// TargetGone() stop them from being called after the object is destroyed. `target` is the address
// of the Transform, so that is the pointer Kill(target) has to be given.
void BindTarget(TweenCore& core, Transform& t) {
  core.targetObject = t.gameObject().GetHandle();
  core.hasTargetObject = true;
  core.target = &t;
}

// Shared by the To overloads and the plain transform tweens. The core is fully set up before Add,
// because from then on the manager may step it. `end` stays as given here; whether it is an offset
// is decided at start, so SetRelative can still be called on the returned handle.
template <class T>
Tween MakeValue(TweenManager* m, std::function<T()> get, std::function<void(T)> set, const T& end,
                float duration, Transform* transform, const void* target, const char* what) {
  // Silent, because Manager() has already logged the missing engine.
  if (!m) return {};
  if (!get || !set) {
    Log::Warning(Format("Tweens: {0} needs both a getter and a setter", what));
    return {};
  }
  auto core = std::make_shared<detail::ValueTween<T>>(*m, std::move(get), std::move(set), end);
  core->duration = CheckedDuration(duration, what);
  if (transform) BindTarget(*core, *transform);
  // Would replace the target set by BindTarget; the callers here pass a transform or a target, not
  // both.
  if (target) core->target = target;
  return m->Add(core);
}

// The pointer is captured raw and no object handle is bound, so nothing notices when the variable
// goes away. It must outlive the tween, or the tween must be killed first; the pointer is also its
// target, so Tweens::Kill(value) finds it.
template <class T>
Tween MakePointer(T* value, const T& end, float duration) {
  if (!value) {
    Log::Warning("Tweens: To with a null value");
    return {};
  }
  return MakeValue<T>(
      Tweens::Manager(), [value] { return *value; }, [value](T v) { *value = v; }, end, duration,
      nullptr, value, "To");
}

// Punches and shakes: a shape of offsets laid over a base value read at the start.
class OffsetTween final : public TweenCore {
 public:
  // The three callables work on state they share through their captures: `capture` stores the
  // base, `shape` turns a fraction into an offset, and `apply` writes base plus offset.
  OffsetTween(TweenManager& m, std::function<void()> capture, std::function<Vec3(float)> shape,
              std::function<void(const Vec3&)> apply)
      : TweenCore(m),
        _capture(std::move(capture)),
        _shape(std::move(shape)),
        _apply(std::move(apply)) {}

 protected:
  // Runs when the tween starts, not when it is made, so the offsets lie around the value as it is
  // after any delay.
  bool Startup() override {
    if (TargetGone()) return false;
    _capture();
    return true;
  }
  // Each step writes the stored base plus an offset rather than adding to the current value, so
  // offsets do not pile up, and changes made to the value by others meanwhile are overwritten. The
  // pass number is ignored, so LoopType::Incremental does not move the base along.
  void Render(double passTime, int, bool) override {
    if (inert || TargetGone()) return;
    const float e = EaseAt(duration > 0 ? static_cast<float>(passTime / duration) : 1.0f);
    _apply(_shape(e));
  }

 private:
  std::function<void()> _capture;
  std::function<Vec3(float)> _shape;
  std::function<void(const Vec3&)> _apply;
};

// `duration` must already have gone through CheckedDuration, since the shape was built with the
// same number and the two have to agree. The ease is set here so that the manager's default ease
// cannot bend the shape's timing.
Tween MakeOffset(TweenManager* m, float duration, Transform* transform,
                 std::function<void()> capture, std::function<Vec3(float)> shape,
                 std::function<void(const Vec3&)> apply, Ease ease) {
  if (!m) return {};
  auto core =
      std::make_shared<OffsetTween>(*m, std::move(capture), std::move(shape), std::move(apply));
  core->duration = duration;
  core->ease = ease;
  if (transform) BindTarget(*core, *transform);
  return m->Add(core);
}

// All three are the local values of the transform.
enum class Channel { Position, Scale, Rotation };

// A base for a transform channel, and how an offset lands on it.
struct ChannelBinding {
  // Must run before `apply`, which otherwise lands the offset on the initial zero or identity
  // base.
  std::function<void()> capture;
  std::function<void(const Vec3&)> apply;
};

// The bases are held by shared_ptr because both closures need the same storage after this function
// returns, and copying a std::function then still leaves them sharing it.
ChannelBinding Bind(Transform& t, Channel channel) {
  Transform* tr = &t;
  auto base = std::make_shared<Vec3>(0);
  auto baseRotation = std::make_shared<Quat>(QuatIdentity());
  switch (channel) {
    case Channel::Position:
      return {[tr, base] { *base = tr->LocalPosition(); },
              [tr, base](const Vec3& o) { tr->SetLocalPosition(*base + o); }};
    case Channel::Scale:
      return {[tr, base] { *base = tr->LocalScale(); },
              [tr, base](const Vec3& o) { tr->SetLocalScale(*base + o); }};
    // Leaves the switch for the return below, which uses the quaternion base instead of the vector
    // one.
    case Channel::Rotation:
      break;
  }
  return {[tr, baseRotation] { *baseRotation = tr->LocalRotation(); },
          [tr, baseRotation](const Vec3& o) {
            // A zero offset puts back the captured rotation exactly, without rounding from the
            // product and normalize. Other offsets are Euler angles turned into a rotation and
            // multiplied on the right of the base.
            tr->SetLocalRotation(o == Vec3(0) ? *baseRotation
                                              : glm::normalize(*baseRotation * QuatFromEuler(o)));
          }};
}

// The duration is checked once and used for both the shape and the core. Linear ease hands the
// plain time fraction to PunchOffset.
Tween MakePunch(TweenManager* m, Transform* transform, ChannelBinding binding, const Vec3& punch,
                float duration, int vibrato, float elasticity, const char* what) {
  const float d = CheckedDuration(duration, what);
  auto shape = [punch, d, vibrato, elasticity](float f) {
    return PunchOffset(punch, d, vibrato, elasticity, f);
  };
  return MakeOffset(m, d, transform, std::move(binding.capture), shape, std::move(binding.apply),
                    Ease::Linear);
}

// The random points are drawn inside the capture, so at start rather than at creation, and again
// whenever the capture runs. The vector is shared: the capture fills it and the shape reads it, so
// the shape relies on Startup having come first.
Tween MakeShake(TweenManager* m, Transform* transform, ChannelBinding binding, const Vec3& strength,
                float duration, int vibrato, bool fadeOut, const char* what) {
  const float d = CheckedDuration(duration, what);
  auto points = std::make_shared<std::vector<Vec3>>();
  auto capture = [points, strength, d, vibrato, fadeOut, base = std::move(binding.capture)] {
    base();
    *points = ShakePoints(strength, d, vibrato, fadeOut, Random::Shared());
  };
  auto shape = [points](float f) { return ShakeOffset(*points, f); };
  return MakeOffset(m, d, transform, capture, shape, std::move(binding.apply), Ease::Linear);
}

// Takes its positions from the path alone; the current position is neither read nor blended in,
// which is why Startup has only the target to check.
class PathTween final : public TweenCore {
 public:
  PathTween(TweenManager& m, CatmullRomPath path, std::function<void(Vec3)> setPosition,
            std::function<void(Quat)> setRotation, float lookAhead, Vec3 up)
      : TweenCore(m),
        _path(std::move(path)),
        _setPosition(std::move(setPosition)),
        _setRotation(std::move(setRotation)),
        _lookAhead(lookAhead),
        _up(up) {}

 protected:
  bool Startup() override { return !TargetGone(); }

  void Render(double passTime, int loop, bool) override {
    if (inert || TargetGone()) return;
    const float e = EaseAt(duration > 0 ? static_cast<float>(passTime / duration) : 1.0f);
    Vec3 shift(0);
    // Moves the whole path on by its first-to-last distance for each pass done: with ends (0,0,0)
    // and (10,0,2), pass 2 is shifted by (20,0,4). The facing below compares unshifted points, so
    // the shift does not affect it.
    if (loopType == LoopType::Incremental && loop > 0 && !_path.Empty())
      shift = (_path.Points().back() - _path.Points().front()) * static_cast<float>(loop);
    const Vec3 at = _path.Evaluate(e);
    _setPosition(at + shift);
    // Written as a negated comparison so that a NaN look-ahead also leaves the rotation alone.
    if (!_setRotation || !(_lookAhead > 0)) return;
    // Face the way of travel: a backward yoyo pass looks back along the path.
    const float way = (loopType == LoopType::Yoyo && (loop & 1)) ? -1.0f : 1.0f;
    // On an odd yoyo pass the time arrives mirrored and `e` falls, so the point ahead lies at a
    // smaller fraction. With e = 0.5 and a look-ahead of 0.1, a forward pass looks at 0.6 and a
    // backward one at 0.4.
    Vec3 dir = _path.Evaluate(Clamp01(e + way * _lookAhead)) - at;
    // At the end of the path the clamp leaves no point ahead: with e = 1 both samples coincide.
    // The direction is then taken from the point behind, at 0.9 in the same example, which still
    // faces the way of travel.
    if (glm::length(dir) < 1e-5f) dir = at - _path.Evaluate(Clamp01(e - way * _lookAhead));
    if (glm::length(dir) < 1e-5f) return;  // no way to tell; keep the last facing
    _setRotation(QuatLookRotation(dir, _up));
  }

 private:
  CatmullRomPath _path;
  std::function<void(Vec3)> _setPosition;
  std::function<void(Quat)> _setRotation;
  // A fraction of the path, in the same 0 to 1 range as the eased time, not a distance.
  float _lookAhead;
  Vec3 _up;
};

// `setRotation` may be empty, in which case only the position is driven. An empty path is refused
// here, before a core exists.
Tween MakePath(TweenManager* m, Transform* transform, CatmullRomPath path,
               std::function<void(Vec3)> setPosition, std::function<void(Quat)> setRotation,
               float duration, float lookAhead, Vec3 up, const char* what) {
  if (!m) return {};
  if (path.Empty()) {
    Log::Warning(Format("Tweens: {0} along a path without points", what));
    return {};
  }
  auto core = std::make_shared<PathTween>(*m, std::move(path), std::move(setPosition),
                                          std::move(setRotation), lookAhead, up);
  core->duration = CheckedDuration(duration, what);
  if (transform) BindTarget(*core, *transform);
  return m->Add(core);
}

}  // namespace

// Logs the missing engine once for all factories that need it; they only have to pass the null on
// or return an empty handle.
TweenManager* Tweens::Manager() {
  Engine* e = Engine::Current();
  if (!e) {
    Log::Error("Tweens: no engine is running; the tween is not made");
    return nullptr;
  }
  return &e->Service<TweenManager>();
}

// ---------------------------------------------------------------- values

Tween Tweens::To(std::function<float()> get, std::function<void(float)> set, float end,
                 float duration) {
  // This and the other getter/setter overloads set no target, so Kill(target) finds such a tween
  // only after SetTarget.
  return MakeValue<float>(Manager(), std::move(get), std::move(set), end, duration, nullptr,
                          nullptr, "To");
}
Tween Tweens::To(std::function<Vec2()> get, std::function<void(Vec2)> set, const Vec2& end,
                 float duration) {
  return MakeValue<Vec2>(Manager(), std::move(get), std::move(set), end, duration, nullptr, nullptr,
                         "To");
}
Tween Tweens::To(std::function<Vec3()> get, std::function<void(Vec3)> set, const Vec3& end,
                 float duration) {
  return MakeValue<Vec3>(Manager(), std::move(get), std::move(set), end, duration, nullptr, nullptr,
                         "To");
}
Tween Tweens::To(std::function<Quat()> get, std::function<void(Quat)> set, const Quat& end,
                 float duration) {
  // Render passes the end value to the setter untouched at the end of the tween, so a quaternion
  // that is not unit length has to be corrected before it goes in.
  return MakeValue<Quat>(Manager(), std::move(get), std::move(set), Unit(end), duration, nullptr,
                         nullptr, "To");
}
Tween Tweens::To(std::function<Color()> get, std::function<void(Color)> set, const Color& end,
                 float duration) {
  return MakeValue<Color>(Manager(), std::move(get), std::move(set), end, duration, nullptr,
                          nullptr, "To");
}

Tween Tweens::To(float* value, float end, float duration) {
  return MakePointer(value, end, duration);
}
Tween Tweens::To(Vec2* value, const Vec2& end, float duration) {
  return MakePointer(value, end, duration);
}
Tween Tweens::To(Vec3* value, const Vec3& end, float duration) {
  return MakePointer(value, end, duration);
}
Tween Tweens::To(Quat* value, const Quat& end, float duration) {
  return MakePointer(value, Unit(end), duration);
}
Tween Tweens::To(Color* value, const Color& end, float duration) {
  return MakePointer(value, end, duration);
}

// ---------------------------------------------------------------- transforms

Tween Tweens::Move(Transform& t, const Vec3& end, float duration) {
  Transform* tr = &t;
  return MakeValue<Vec3>(
      &ManagerOf(t), [tr] { return tr->Position(); }, [tr](Vec3 v) { tr->SetPosition(v); }, end,
      duration, tr, nullptr, "Move");
}

Tween Tweens::LocalMove(Transform& t, const Vec3& end, float duration) {
  Transform* tr = &t;
  return MakeValue<Vec3>(
      &ManagerOf(t), [tr] { return tr->LocalPosition(); },
      [tr](Vec3 v) { tr->SetLocalPosition(v); }, end, duration, tr, nullptr, "LocalMove");
}

Tween Tweens::Rotate(Transform& t, const Quat& end, float duration) {
  Transform* tr = &t;
  return MakeValue<Quat>(
      &ManagerOf(t), [tr] { return tr->Rotation(); }, [tr](Quat q) { tr->SetRotation(q); },
      Unit(end), duration, tr, nullptr, "Rotate");
}

Tween Tweens::Rotate(Transform& t, const Vec3& endEuler, float duration) {
  // The angles become one orientation here, and slerp takes the shorter arc to it. From no
  // rotation, 270 degrees about an axis is reached by turning 90 the other way, and 360 gives no
  // visible turn.
  return Rotate(t, QuatFromEuler(endEuler), duration);
}

Tween Tweens::LocalRotate(Transform& t, const Quat& end, float duration) {
  Transform* tr = &t;
  return MakeValue<Quat>(
      &ManagerOf(t), [tr] { return tr->LocalRotation(); },
      [tr](Quat q) { tr->SetLocalRotation(q); }, Unit(end), duration, tr, nullptr, "LocalRotate");
}

Tween Tweens::LocalRotate(Transform& t, const Vec3& endEuler, float duration) {
  return LocalRotate(t, QuatFromEuler(endEuler), duration);
}

Tween Tweens::Scale(Transform& t, const Vec3& end, float duration) {
  Transform* tr = &t;
  return MakeValue<Vec3>(
      &ManagerOf(t), [tr] { return tr->LocalScale(); }, [tr](Vec3 v) { tr->SetLocalScale(v); }, end,
      duration, tr, nullptr, "Scale");
}

Tween Tweens::Scale(Transform& t, float end, float duration) {
  return Scale(t, Vec3(end), duration);
}

// ---------------------------------------------------------------- punches and shakes

Tween Tweens::PunchPosition(Transform& t, const Vec3& punch, float duration, int vibrato,
                            float elasticity) {
  // The transform is passed beside the binding so that it gets bound as target; the binding's
  // closures do not check whether the object still exists.
  return MakePunch(&ManagerOf(t), &t, Bind(t, Channel::Position), punch, duration, vibrato,
                   elasticity, "PunchPosition");
}

Tween Tweens::PunchScale(Transform& t, const Vec3& punch, float duration, int vibrato,
                         float elasticity) {
  return MakePunch(&ManagerOf(t), &t, Bind(t, Channel::Scale), punch, duration, vibrato, elasticity,
                   "PunchScale");
}

Tween Tweens::PunchRotation(Transform& t, const Vec3& punch, float duration, int vibrato,
                            float elasticity) {
  // `punch` holds Euler angles here, applied on top of the captured rotation.
  return MakePunch(&ManagerOf(t), &t, Bind(t, Channel::Rotation), punch, duration, vibrato,
                   elasticity, "PunchRotation");
}

Tween Tweens::Punch(std::function<Vec3()> get, std::function<void(Vec3)> set, const Vec3& punch,
                    float duration, int vibrato, float elasticity) {
  // Has to be checked before wrapping: the lambdas below are never empty themselves, so a missing
  // callable would only show when it is called.
  if (!get || !set) {
    Log::Warning("Tweens: Punch needs both a getter and a setter");
    return {};
  }
  auto base = std::make_shared<Vec3>(0);
  // `get` runs at start and fills the base; `set` then receives base plus offset at each step.
  ChannelBinding binding{[base, get = std::move(get)] { *base = get(); },
                         [base, set = std::move(set)](const Vec3& o) { set(*base + o); }};
  return MakePunch(Manager(), nullptr, std::move(binding), punch, duration, vibrato, elasticity,
                   "Punch");
}

Tween Tweens::ShakePosition(Transform& t, const Vec3& strength, float duration, int vibrato,
                            bool fadeOut) {
  return MakeShake(&ManagerOf(t), &t, Bind(t, Channel::Position), strength, duration, vibrato,
                   fadeOut, "ShakePosition");
}

Tween Tweens::ShakeRotation(Transform& t, const Vec3& strength, float duration, int vibrato,
                            bool fadeOut) {
  return MakeShake(&ManagerOf(t), &t, Bind(t, Channel::Rotation), strength, duration, vibrato,
                   fadeOut, "ShakeRotation");
}

Tween Tweens::Shake(std::function<Vec3()> get, std::function<void(Vec3)> set, const Vec3& strength,
                    float duration, int vibrato, bool fadeOut) {
  // Checked before wrapping for the same reason as in Punch.
  if (!get || !set) {
    Log::Warning("Tweens: Shake needs both a getter and a setter");
    return {};
  }
  // Shared by both lambdas, so that the value read at start is the one the offsets are added to.
  auto base = std::make_shared<Vec3>(0);
  ChannelBinding binding{[base, get = std::move(get)] { *base = get(); },
                         [base, set = std::move(set)](const Vec3& o) { set(*base + o); }};
  return MakeShake(Manager(), nullptr, std::move(binding), strength, duration, vibrato, fadeOut,
                   "Shake");
}

// ---------------------------------------------------------------- paths, calls, sequences

Tween Tweens::MovePath(Transform& t, CatmullRomPath path, float duration, PathOptions options) {
  Transform* tr = &t;
  std::function<void(Vec3)> setPosition;
  std::function<void(Quat)> setRotation;
  // Position and rotation setters switch together, so the facing worked out from the path's points
  // is written in the same space as those points. The rotation setter is always supplied, but goes
  // unused unless options.lookAhead is above 0.
  if (options.local) {
    setPosition = [tr](Vec3 p) { tr->SetLocalPosition(p); };
    setRotation = [tr](Quat q) { tr->SetLocalRotation(q); };
  } else {
    setPosition = [tr](Vec3 p) { tr->SetPosition(p); };
    setRotation = [tr](Quat q) { tr->SetRotation(q); };
  }
  return MakePath(&ManagerOf(t), tr, std::move(path), std::move(setPosition),
                  std::move(setRotation), duration, options.lookAhead, options.up, "MovePath");
}

Tween Tweens::Path(std::function<void(Vec3)> set, CatmullRomPath path, float duration) {
  if (!set) {
    Log::Warning("Tweens: Path needs a setter");
    return {};
  }
  // Without a rotation setter and with a look-ahead of 0, PathTween stops after the position, so
  // the up vector has no effect.
  return MakePath(Manager(), nullptr, std::move(path), std::move(set), nullptr, duration, 0, kUp,
                  "Path");
}

// The wait is an interval in the timeline, not a SetDelay, and the callback sits right behind it.
// A negative or non-finite delay counts as 0.
Tween Tweens::DelayedCall(float delay, std::function<void()> fn, bool ignoreTimeScale) {
  Sequence seq = NewSequence();
  seq.AppendInterval(static_cast<float>(CheckedDuration(delay, "DelayedCall")))
      .AppendCallback(std::move(fn))
      .SetUpdate(UpdateKind::Frame, ignoreTimeScale);
  // Converts to a plain Tween handle on the same core; the manager keeps the sequence, so dropping
  // the handle does not cancel the call.
  return seq;
}

Sequence Tweens::NewSequence() {
  TweenManager* m = Manager();
  if (!m) return {};
  return m->AddSequence(std::make_shared<detail::SequenceCore>(*m));
}

// Having no engine is not an error here, unlike in Manager(): there is nothing to kill, so it
// returns 0 without logging. Only the current engine's manager is searched.
int Tweens::Kill(const void* target, bool complete) {
  Engine* e = Engine::Current();
  return e ? e->Service<TweenManager>().Kill(target, complete) : 0;
}

int Tweens::KillAll(bool complete) {
  Engine* e = Engine::Current();
  return e ? e->Service<TweenManager>().KillAll(complete) : 0;
}

}  // namespace engine
