#pragma once
// Making tweens. Every builder returns a handle to a tween that plays from the next tween
// step of its engine; chain settings onto it:
//
//   Tweens::Scale(coin.transform(), 1.5f, 0.2f).SetEase(Ease::OutQuad);
//   Tweens::PunchScale(box, Vec3(0.35f), 0.2f).SetLink(box.gameObject());
//
// Transform tweens belong to the transform's engine and die with its object. The others
// use the current engine; what they write through must outlive them (link them to its
// owner with SetLink).
#include <functional>

#include "engine/core/math.h"
#include "engine/tween/curve.h"
#include "engine/tween/easing.h"
#include "engine/tween/path.h"
#include "engine/tween/punch.h"
#include "engine/tween/tween.h"
#include "engine/tween/tween_manager.h"

namespace engine {

class Transform;

struct PathOptions {
  bool local = false;   // the points are in the parent's space
  float lookAhead = 0;  // above 0: face the point this fraction of the length ahead
  Vec3 up = kUp;
};

struct Tweens {
  // Through a getter and a setter.
  static Tween To(std::function<float()> get, std::function<void(float)> set, float end,
                  float duration);
  static Tween To(std::function<Vec2()> get, std::function<void(Vec2)> set, const Vec2& end,
                  float duration);
  static Tween To(std::function<Vec3()> get, std::function<void(Vec3)> set, const Vec3& end,
                  float duration);
  // Rotations take the shorter way round.
  static Tween To(std::function<Quat()> get, std::function<void(Quat)> set, const Quat& end,
                  float duration);
  static Tween To(std::function<Color()> get, std::function<void(Color)> set, const Color& end,
                  float duration);
  // Straight into a value; the value is the tween's target.
  static Tween To(float* value, float end, float duration);
  static Tween To(Vec2* value, const Vec2& end, float duration);
  static Tween To(Vec3* value, const Vec3& end, float duration);
  static Tween To(Quat* value, const Quat& end, float duration);
  static Tween To(Color* value, const Color& end, float duration);

  // Transforms. Rotations in Euler degrees take the shorter way round too.
  static Tween Move(Transform& transform, const Vec3& end, float duration);
  static Tween LocalMove(Transform& transform, const Vec3& end, float duration);
  static Tween Rotate(Transform& transform, const Quat& end, float duration);
  static Tween Rotate(Transform& transform, const Vec3& endEuler, float duration);
  static Tween LocalRotate(Transform& transform, const Quat& end, float duration);
  static Tween LocalRotate(Transform& transform, const Vec3& endEuler, float duration);
  static Tween Scale(Transform& transform, const Vec3& end, float duration);
  static Tween Scale(Transform& transform, float end, float duration);

  // Punches of the local position, local scale or local rotation (`punch` in Euler degrees
  // for rotations). They run linear unless given an ease, and end where they began.
  static Tween PunchPosition(Transform& transform, const Vec3& punch, float duration,
                             int vibrato = kDefaultVibrato, float elasticity = 1);
  static Tween PunchScale(Transform& transform, const Vec3& punch, float duration,
                          int vibrato = kDefaultVibrato, float elasticity = 1);
  static Tween PunchRotation(Transform& transform, const Vec3& punch, float duration,
                             int vibrato = kDefaultVibrato, float elasticity = 1);
  static Tween Punch(std::function<Vec3()> get, std::function<void(Vec3)> set, const Vec3& punch,
                     float duration, int vibrato = kDefaultVibrato, float elasticity = 1);

  // Random shakes, drawn from the shared random generator when the shake starts.
  static Tween ShakePosition(Transform& transform, const Vec3& strength, float duration,
                             int vibrato = kDefaultVibrato, bool fadeOut = true);
  static Tween ShakeRotation(Transform& transform, const Vec3& strength, float duration,
                             int vibrato = kDefaultVibrato, bool fadeOut = true);
  static Tween Shake(std::function<Vec3()> get, std::function<void(Vec3)> set, const Vec3& strength,
                     float duration, int vibrato = kDefaultVibrato, bool fadeOut = true);

  // Along a path, at an even speed. The path is where the object goes: include its current
  // position as the first point when it should set off from where it is.
  static Tween MovePath(Transform& transform, CatmullRomPath path, float duration,
                        PathOptions options = {});
  static Tween Path(std::function<void(Vec3)> set, CatmullRomPath path, float duration);

  // Calls `fn` once `delay` seconds have passed; kill the handle to cancel it.
  static Tween DelayedCall(float delay, std::function<void()> fn, bool ignoreTimeScale = false);
  static Sequence NewSequence();

  // On the current engine; 0 when there is none.
  static int Kill(const void* target, bool complete = false);
  static int KillAll(bool complete = false);
  // The current engine's manager, or null (with an error logged) when no engine runs.
  static TweenManager* Manager();
};

}  // namespace engine
