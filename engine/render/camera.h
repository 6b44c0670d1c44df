#pragma once
// Cameras. A Camera renders; the one with the highest depth among the enabled cameras of all
// loaded scenes is the main camera (ties go to the one enabled first). Its view is taken from
// its transform: it looks along its forward (+Z) with its up (+Y).
//
// Virtual cameras are poses a camera can take. A CameraBrain on a camera's object moves that
// camera to the live virtual camera (the enabled one with the highest priority) and blends
// over `defaultBlend` seconds whenever the live one changes, so a house that switches from
// its deploying camera to its hunting camera glides between them. Because the brain moves
// the real camera, rays cast through the pointer always match what is on screen.
//
// Screen positions are in pixels with the origin at the bottom left, y up; viewport
// positions are 0..1 over the camera's viewport rectangle.
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/resources/archive.h"
#include "engine/tween/easing.h"

namespace engine::render {

struct Ray {
  Vec3 origin{0, 0, 0};
  Vec3 direction{0, 0, 1};  // unit length
  Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

// Everything needed to draw from a point of view; also what a blend mixes.
struct CameraView {
  Vec3 position{0, 0, 0};
  Quat rotation = QuatIdentity();
  float fieldOfView = 60;  // vertical, degrees
  float nearClip = 0.3f;
  float farClip = 1000;
  Color clearColor{0.19f, 0.30f, 0.47f, 1};
  Vec4 viewport{0, 0, 1, 1};  // x, y, width, height as fractions of the screen
  // The narrowest width over height the view is framed for (0: none). On a narrower screen
  // the vertical field widens so that the view keeps its width: a taller phone sees more
  // above and below instead of losing the sides.
  float fitAspect = 0;

  Vec3 Forward() const { return rotation * kForward; }
  // The vertical field of view, in degrees, on a screen of `aspect` (see fitAspect).
  float VerticalFieldOfView(float aspect) const;
  Mat4 ViewMatrix() const;
  Mat4 ProjectionMatrix(float aspect) const;
  Mat4 ViewProjection(float aspect) const { return ProjectionMatrix(aspect) * ViewMatrix(); }
  // Width over height of the camera's part of a screen of `screenSize` pixels.
  float Aspect(const Vec2& screenSize) const;

  // x, y in 0..1 over the viewport; z is the distance in front of the camera (negative
  // behind it).
  Vec3 WorldToViewportPoint(const Vec3& world, float aspect) const;
  Vec3 WorldToScreenPoint(const Vec3& world, const Vec2& screenSize) const;
  // Starts on the near plane.
  Ray ViewportPointToRay(const Vec2& viewportPoint, float aspect) const;
  Ray ScreenPointToRay(const Vec2& screenPoint, const Vec2& screenSize) const;
};

// Position and field of view move linearly, rotation along the shortest arc; the rest
// (clip planes, clear colour, viewport) is b's.
CameraView BlendViews(const CameraView& a, const CameraView& b, float t);

class Camera final : public Component {
 public:
  float fieldOfView = 60;
  float nearClip = 0.3f;
  float farClip = 1000;
  Color clearColor{0.19f, 0.30f, 0.47f, 1};
  int depth = 0;
  Vec4 viewport{0, 0, 1, 1};
  float fitAspect = 0;  // see CameraView

  // The main camera of the engine's loaded scenes; null when none is enabled.
  static Camera* Main(Engine& engine);
  static Camera* Main();  // of Engine::Current()

  CameraView View() const;
  // Through the renderer's screen size (see Renderer::ScreenSize).
  Ray ScreenPointToRay(const Vec2& screenPoint, const Vec2& screenSize) const {
    return View().ScreenPointToRay(screenPoint, screenSize);
  }
  Vec3 WorldToScreenPoint(const Vec3& world, const Vec2& screenSize) const {
    return View().WorldToScreenPoint(world, screenSize);
  }

  void OnEnable() override;
  void OnDisable() override;

  void Serialize(Archive& ar) {
    ar.Field("fieldOfView", fieldOfView);
    ar.Field("nearClip", nearClip);
    ar.Field("farClip", farClip);
    ar.Field("clearColor", clearColor);
    ar.Field("depth", depth);
    ar.Field("viewport", viewport);
    ar.Field("fitAspect", fitAspect);
  }
};

class VirtualCamera final : public Component {
 public:
  int priority = 10;
  float fieldOfView = 60;

  void OnEnable() override;
  void OnDisable() override;

  void Serialize(Archive& ar) {
    ar.Field("priority", priority);
    ar.Field("fieldOfView", fieldOfView);
  }
};

// A camera shake that starts here: every impulse shakes the camera of each CameraBrain
// across its view for `duration` seconds of game time, strongest at first and dying away,
// on top of wherever the brain puts the camera. The shake never moves the pose the brain
// blends from, so a shake in the middle of a blend does not bend the blend's path.
class CameraImpulseSource final : public Component {
 public:
  float amplitude = 0.18f;  // world units at the start of an impulse
  float frequency = 14;     // swings per second
  float duration = 0.45f;   // seconds

  // `force` scales the amplitude (1: as authored).
  void GenerateImpulse(float force = 1);
  int ImpulseCount() const { return _impulses; }

  void Serialize(Archive& ar) {
    ar.Field("amplitude", amplitude);
    ar.Field("frequency", frequency);
    ar.Field("duration", duration);
  }

 private:
  int _impulses = 0;
};

// One running shake, as the render world keeps them.
struct CameraImpulse {
  double startTime = 0;  // game time
  float amplitude = 0;
  float frequency = 0;
  float duration = 0;
  float phase = 0;  // so two impulses at once do not swing in step
};

// The offset in the view plane (x right, y up, world units) that the impulses running at
// `time` add to a camera; impulses that are over are removed from the list.
Vec2 ShakeOffset(std::vector<CameraImpulse>& impulses, double time);

class CameraBrain final : public Component {
 public:
  float defaultBlend = 0.5f;  // seconds; 0 cuts
  Ease blendEase = Ease::InOutSine;
  // Blends in real time, so a paused or sped-up game still glides at the authored pace.
  bool ignoreTimeScale = false;

  // As a scene that wants a cut now and a gentle blend later sets it.
  void SetDefaultBlend(float seconds, Ease ease = Ease::InOutSine) {
    defaultBlend = seconds;
    blendEase = ease;
  }

  VirtualCamera* LiveCamera() const { return _live.Get(); }
  bool IsBlending() const { return _blending; }
  // 0..1 of the running blend (1 when none runs).
  float BlendFraction() const;

  // The live virtual camera of the engine's loaded scenes: enabled, highest priority, ties
  // to the one enabled first.
  static VirtualCamera* FindLive(Engine& engine);

  // Moves the camera now (the engine calls it every LateUpdate); `dt` in seconds.
  void Step(float dt);

  void LateUpdate() override;

  void Serialize(Archive& ar);

 private:
  CameraView Pose(const VirtualCamera& v) const;
  void Apply(const CameraView& view);
  void ApplyShake();

  Handle<VirtualCamera> _live;
  CameraView _from;
  double _elapsed = 0;  // frame times add up in double, so 60 frames make one second
  float _duration = 0;
  bool _blending = false;
  bool _followed = false;  // the first live camera is cut to, not blended from nowhere
  Ease _runningEase = Ease::Linear;
};

}  // namespace engine::render
