/*
 * Turns camera settings into matrices, screen points and rays, and drives a camera from virtual
 * ones. Cameras and virtual cameras list themselves in the RenderWorld while enabled, and the
 * choice of the main or live one is a search of those lists. In LateUpdate the brain finds the
 * live virtual camera, blends or cuts to its pose, writes it to its own transform and sibling
 * Camera, then adds the shake. Impulse sources queue their shakes in the same RenderWorld, and
 * ShakeOffset drops them once they run out.
 */
#include "engine/render/camera.h"

#include <array>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/engine.h"
#include "engine/render/render_world.h"

namespace engine::render {

namespace {

// Content names eases as the tween layer does ("InOutSine").
const std::vector<EnumName<Ease>>& EaseNames() {
  // Built once and kept for the life of the program, so the span handed to the archive stays
  // valid. The loop relies on the Ease values running without gaps from Linear to InOutBounce.
  static const std::vector<EnumName<Ease>> names = [] {
    std::vector<EnumName<Ease>> out;
    for (int e = static_cast<int>(Ease::Linear); e <= static_cast<int>(Ease::InOutBounce); ++e)
      out.push_back({ToString(static_cast<Ease>(e)), static_cast<Ease>(e)});
    return out;
  }();
  return names;
}

Vec2 ToViewport(const CameraView& v, const Vec2& screenPoint, const Vec2& screenSize) {
  float vx = v.viewport.x * screenSize.x, vy = v.viewport.y * screenSize.y;
  float vw = v.viewport.z * screenSize.x, vh = v.viewport.w * screenSize.y;
  // The inverse of the mapping in WorldToScreenPoint: for a viewport covering the right half of a
  // 1920 wide screen, x 1440 gives (1440 - 960) / 960 = 0.5. A viewport without area yields its
  // middle instead of dividing by zero.
  return {vw > 0 ? (screenPoint.x - vx) / vw : 0.5f, vh > 0 ? (screenPoint.y - vy) / vh : 0.5f};
}

}  // namespace

Mat4 CameraView::ViewMatrix() const {
  // The engine looks along +Z; GL eye space looks along -Z, hence the mirrored z.
  Mat4 rotT = glm::transpose(glm::mat4_cast(glm::normalize(rotation)));
  // Moves the camera to the origin, then undoes its rotation. The transpose equals the inverse
  // only for a pure rotation, which is why the quaternion is normalized first.
  Mat4 toLocal = rotT * glm::translate(Mat4(1.0f), -position);
  return glm::scale(Mat4(1.0f), Vec3(1, 1, -1)) * toLocal;
}

float CameraView::VerticalFieldOfView(float aspect) const {
  float fov = std::clamp(fieldOfView, 0.1f, 179.0f);
  // On a screen narrower than fitAspect the vertical angle widens so that the horizontal view
  // stays as wide as at fitAspect. With 60 degrees, fitAspect 2 and aspect 1, the half tangent
  // 0.577 doubles to 1.155, giving about 98 degrees.
  if (fitAspect > 0 && aspect > 0 && aspect < fitAspect) {
    const float halfTan = std::tan(fov * 0.5f * kDeg2Rad) * fitAspect / aspect;
    fov = std::min(2.0f * std::atan(halfTan) / kDeg2Rad, 179.0f);
  }
  return fov;
}

Mat4 CameraView::ProjectionMatrix(float aspect) const {
  // The near plane stays above zero and the far plane beyond it, since the projection divides by
  // their difference.
  float n = std::max(nearClip, 1e-4f);
  float f = std::max(farClip, n * 1.001f);
  aspect = aspect > 0 ? aspect : 1.0f;
  return glm::perspective(VerticalFieldOfView(aspect) * kDeg2Rad, aspect, n, f);
}

float CameraView::Aspect(const Vec2& screenSize) const {
  float w = viewport.z * screenSize.x, h = viewport.w * screenSize.y;
  return h > 0 && w > 0 ? w / h : 1.0f;
}

Vec3 CameraView::WorldToViewportPoint(const Vec3& world, float aspect) const {
  Vec4 clip = ViewProjection(aspect) * Vec4(world, 1);
  float distance = glm::dot(world - position, Forward());
  // A point in the camera's own plane has no projection, so it reports the middle of the view. The
  // third component is the distance along the view direction, negative behind the camera, not a
  // depth buffer value.
  if (std::fabs(clip.w) < 1e-12f) return {0.5f, 0.5f, distance};
  Vec3 ndc = Vec3(clip) / clip.w;
  return {ndc.x * 0.5f + 0.5f, ndc.y * 0.5f + 0.5f, distance};
}

Vec3 CameraView::WorldToScreenPoint(const Vec3& world, const Vec2& screenSize) const {
  Vec3 v = WorldToViewportPoint(world, Aspect(screenSize));
  return {viewport.x * screenSize.x + v.x * viewport.z * screenSize.x,
          viewport.y * screenSize.y + v.y * viewport.w * screenSize.y, v.z};
}

Ray CameraView::ViewportPointToRay(const Vec2& p, float aspect) const {
  Mat4 inv = glm::inverse(ViewProjection(aspect));
  Vec2 ndc = p * 2.0f - Vec2(1);
  // Depths -1 and 1 are the near and far planes. Both points need the division by w after the
  // inverse, and the ray starts on the near plane, not at the camera's position.
  Vec4 nearPoint = inv * Vec4(ndc, -1, 1);
  Vec4 farPoint = inv * Vec4(ndc, 1, 1);
  Vec3 a = Vec3(nearPoint) / nearPoint.w;
  Vec3 b = Vec3(farPoint) / farPoint.w;
  Ray r;
  r.origin = a;
  Vec3 d = b - a;
  r.direction = glm::length(d) > 0 ? glm::normalize(d) : Forward();
  return r;
}

Ray CameraView::ScreenPointToRay(const Vec2& screenPoint, const Vec2& screenSize) const {
  return ViewportPointToRay(ToViewport(*this, screenPoint, screenSize), Aspect(screenSize));
}

CameraView BlendViews(const CameraView& a, const CameraView& b, float t) {
  // Clip planes, clear colour, viewport and fitAspect come from b at once. t is not clamped, so an
  // ease that overshoots 1 carries the position and field of view past b.
  CameraView out = b;
  out.position = a.position + (b.position - a.position) * t;
  out.rotation =
      glm::normalize(glm::slerp(glm::normalize(a.rotation), glm::normalize(b.rotation), t));
  out.fieldOfView = LerpUnclamped(a.fieldOfView, b.fieldOfView, t);
  return out;
}

// ----- Camera

Camera* Camera::Main(Engine& engine) {
  Camera* best = nullptr;
  for (Camera* c : RenderWorld::Of(engine).cameras.Items())
    if (!best || c->depth > best->depth) best = c;
  return best;
}

Camera* Camera::Main() {
  Engine* e = Engine::Current();
  return e ? Main(*e) : nullptr;
}

CameraView Camera::View() const {
  CameraView v;
  v.position = transform().Position();
  v.rotation = transform().Rotation();
  v.fieldOfView = fieldOfView;
  v.nearClip = nearClip;
  v.farClip = farClip;
  v.clearColor = clearColor;
  v.viewport = viewport;
  v.fitAspect = fitAspect;
  return v;
}

void Camera::OnEnable() { RenderWorld::Of(gameObject().GetEngine()).cameras.Add(this); }
void Camera::OnDisable() { RenderWorld::Of(gameObject().GetEngine()).cameras.Remove(this); }

void VirtualCamera::OnEnable() {
  RenderWorld::Of(gameObject().GetEngine()).virtualCameras.Add(this);
}
void VirtualCamera::OnDisable() {
  RenderWorld::Of(gameObject().GetEngine()).virtualCameras.Remove(this);
}

// ----- CameraImpulseSource

void CameraImpulseSource::GenerateImpulse(float force) {
  ++_impulses;
  Engine& engine = gameObject().GetEngine();
  RenderWorld& world = RenderWorld::Of(engine);
  CameraImpulse impulse;
  impulse.startTime = engine.Time().time;
  // A negative force counts as 0, and an impulse without amplitude or duration is not queued,
  // though it still adds to _impulses and draws a phase.
  impulse.amplitude = amplitude * std::max(force, 0.0f);
  impulse.frequency = std::max(frequency, 0.0f);
  impulse.duration = duration;
  // From the effects' own generator: a shake never changes the game's random draws.
  impulse.phase = world.effectsRandom.Range(0.0f, 6.2831853f);
  if (impulse.duration > 0 && impulse.amplitude > 0) world.impulses.push_back(impulse);
}

Vec2 ShakeOffset(std::vector<CameraImpulse>& impulses, double time) {
  // Expired impulses go first, so those left have an age below their duration and the division
  // below cannot meet a zero.
  Vec2 sum(0);
  std::erase_if(impulses, [&](const CameraImpulse& i) {
    return time - i.startTime >= static_cast<double>(i.duration);
  });
  for (const CameraImpulse& i : impulses) {
    const float age = static_cast<float>(std::max(time - i.startTime, 0.0));
    // The swing fades with the square of the time left: amplitude 0.4 and duration 2 at age 1
    // leave 0.4 * 0.25 = 0.1.
    const float left = 1.0f - age / i.duration;
    const float w = 6.2831853f * i.frequency * age + i.phase;
    // Two unrelated swings, so the camera trembles rather than rocking along one line.
    sum += i.amplitude * left * left * Vec2(std::sin(w), std::sin(w * 1.37f + 1.3f));
  }
  return sum;
}

// ----- CameraBrain

VirtualCamera* CameraBrain::FindLive(Engine& engine) {
  VirtualCamera* best = nullptr;
  for (VirtualCamera* v : RenderWorld::Of(engine).virtualCameras.Items())
    if (!best || v->priority > best->priority) best = v;
  return best;
}

float CameraBrain::BlendFraction() const {
  if (!_blending || _duration <= 0) return 1.0f;
  // Plain progress in time, before the ease is applied; 1 when no blend runs.
  return Clamp01(static_cast<float>(_elapsed) / _duration);
}

CameraView CameraBrain::Pose(const VirtualCamera& v) const {
  CameraView pose;
  pose.position = v.transform().Position();
  pose.rotation = v.transform().Rotation();
  // The remaining view settings keep their defaults, as Apply uses just these three.
  pose.fieldOfView = v.fieldOfView;
  return pose;
}

void CameraBrain::Apply(const CameraView& view) {
  transform().SetPositionAndRotation(view.position, view.rotation);
  if (Camera* cam = gameObject().GetComponent<Camera>()) cam->fieldOfView = view.fieldOfView;
}

void CameraBrain::Step(float dt) {
  VirtualCamera* live = FindLive(gameObject().GetEngine());
  if (live != _live.Get()) {
    // The first camera ever followed is cut to, because there is no earlier pose worth blending
    // from. _followed stays set when no virtual camera is live, so the next one to appear is
    // blended to from where the camera was left.
    if (live && _followed && defaultBlend > 0) {
      // From wherever the camera is now, so a switch in the middle of a blend never jumps.
      _from.position = transform().Position();
      _from.rotation = transform().Rotation();
      Camera* cam = gameObject().GetComponent<Camera>();
      _from.fieldOfView = cam ? cam->fieldOfView : live->fieldOfView;
      _elapsed = 0;
      _duration = defaultBlend;
      _runningEase = blendEase;
      _blending = true;
    } else {
      _blending = false;
    }
    _live = live ? live->HandleAs<VirtualCamera>() : Handle<VirtualCamera>();
  }
  if (!live) return;  // nothing to follow: the camera stays where it was
  _followed = true;
  // Read anew each step, so a blend heads for where a moving virtual camera is now.
  CameraView target = Pose(*live);
  if (_blending) {
    _elapsed += std::max(dt, 0.0f);
    // A hair's tolerance: a blend of n frames ends on its n-th frame, not one later.
    if (_elapsed + 1e-6 >= _duration) {
      _blending = false;
      Apply(target);
    } else {
      Apply(BlendViews(_from, target,
                       Evaluate(_runningEase, static_cast<float>(_elapsed) / _duration)));
    }
  } else {
    Apply(target);
  }
  // Must come after Apply, which sets the whole position again each step; that keeps offsets from
  // adding up over frames.
  ApplyShake();
}

void CameraBrain::ApplyShake() {
  Engine& engine = gameObject().GetEngine();
  std::vector<CameraImpulse>& impulses = RenderWorld::Of(engine).impulses;
  if (impulses.empty()) return;
  const Vec2 offset = ShakeOffset(impulses, engine.Time().time);
  const Quat r = transform().Rotation();
  // The offset runs along the camera's own right and up axes, so the shake stays in the plane of
  // the picture whichever way it looks.
  transform().SetPosition(transform().Position() + r * kRight * offset.x + r * kUp * offset.y);
}

void CameraBrain::LateUpdate() {
  const TimeState& t = gameObject().GetEngine().Time();
  Step(ignoreTimeScale ? t.unscaledDeltaTime : t.deltaTime);
}

void CameraBrain::Serialize(Archive& ar) {
  // Settings alone are stored; a blend in progress is not.
  ar.Field("defaultBlend", defaultBlend);
  ar.Field("blendEase", blendEase, std::span<const EnumName<Ease>>(EaseNames()));
  ar.Field("ignoreTimeScale", ignoreTimeScale);
}

}  // namespace engine::render
