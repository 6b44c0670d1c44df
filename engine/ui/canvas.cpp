/*
 * Answers where a canvas sits among its ancestors, which camera it uses, and what pixel rectangle
 * and scale it gets. These answers are worked out from the public fields on every call and nothing
 * is cached, so a changed field counts from the next call. Enabling and disabling add the canvas
 * to and remove it from its engine's UiSystem, which also does the forced updates.
 */
#include "engine/ui/canvas.h"

#include <cmath>

#include "engine/core/engine.h"
#include "engine/ui/ui_system.h"

namespace engine::ui {

namespace {

constexpr EnumName<RenderMode> kRenderModes[] = {
    {"ScreenSpaceOverlay", RenderMode::ScreenSpaceOverlay},
    {"ScreenSpaceCamera", RenderMode::ScreenSpaceCamera},
};
constexpr EnumName<ScaleMode> kScaleModes[] = {
    {"ConstantPixelSize", ScaleMode::ConstantPixelSize},
    {"ScaleWithScreenSize", ScaleMode::ScaleWithScreenSize},
};

}  // namespace

// The names in the table are string literals, so data() is null-terminated and stays valid for the
// caller.
const char* ToString(RenderMode mode) {
  for (const auto& n : kRenderModes)
    if (n.value == mode) return n.name.data();
  return "?";
}

bool Canvas::IsRootCanvas() const {
  for (Transform* t = transform().Parent(); t; t = t->Parent())
    if (t->gameObject().GetComponent<Canvas>()) return false;
  return true;
}

Canvas* Canvas::RootCanvas() {
  Canvas* root = this;
  // The walk goes on to the top and keeps overwriting root, so the last canvas found is the
  // outermost; disabled canvases count too.
  for (Transform* t = transform().Parent(); t; t = t->Parent())
    if (Canvas* c = t->gameObject().GetComponent<Canvas>()) root = c;
  return root;
}

render::Camera* Canvas::CameraInUse() const {
  if (renderMode != RenderMode::ScreenSpaceCamera) return nullptr;
  // An assigned camera that is inactive or disabled is passed over for the main camera, just like
  // an unset one.
  if (render::Camera* c = worldCamera.Get())
    if (c->IsActiveAndEnabled()) return c;
  return render::Camera::Main(gameObject().GetEngine());
}

float Canvas::ComputeScaleFactor(const Vec2& pixelSize) const {
  if (scaleMode == ScaleMode::ConstantPixelSize)
    return std::isfinite(scaleFactor) && scaleFactor > 0 ? scaleFactor : 1.0f;
  // Keeps zero and negative sizes out of the division and the logarithms; a NaN slips past these
  // comparisons and is caught by the final isfinite test.
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || pixelSize.x <= 0 ||
      pixelSize.y <= 0)
    return 1.0f;
  // Blending in log space keeps a screen twice as wide and half as high at scale 1 when the
  // match is halfway, as a linear blend would not.
  const float logW = std::log2(pixelSize.x / referenceResolution.x);
  const float logH = std::log2(pixelSize.y / referenceResolution.y);
  const float match = std::isfinite(matchWidthOrHeight) ? Clamp01(matchWidthOrHeight) : 0.0f;
  // A 2160x960 screen against 1080x1920 gives logs of 1 and -1; match 0.5 blends them to 0, so the
  // scale is 1, where averaging 2 and 0.5 would give 1.25.
  const float scale = std::exp2(LerpUnclamped(logW, logH, match));
  return std::isfinite(scale) && scale > 0 ? scale : 1.0f;
}

UiRect Canvas::PixelRect(const Vec2& screenSize) const {
  if (render::Camera* cam = CameraInUse()) {
    const Vec4& v = cam->viewport;
    // The viewport holds fractions of the screen, position then size: (0, 0.5, 1, 0.5) on
    // 1080x1920 starts at (0, 960) and measures 1080x960.
    return UiRect::FromPositionSize(Vec2(v.x, v.y) * screenSize, Vec2(v.z, v.w) * screenSize);
  }
  // Camera canvases land here too when no camera is found, and then cover the whole screen.
  return {{0, 0}, screenSize};
}

void Canvas::ForceUpdateCanvases(Engine& engine) { UiSystem::Of(engine).Resolve(); }

void Canvas::ForceUpdateCanvases() {
  if (Engine* e = Engine::Current()) ForceUpdateCanvases(*e);
}

void Canvas::OnEnable() { UiSystem::Of(gameObject().GetEngine()).AddCanvas(this); }

void Canvas::OnDisable() { UiSystem::Of(gameObject().GetEngine()).RemoveCanvas(this); }

void Canvas::Serialize(Archive& ar) {
  ar.Field("renderMode", renderMode, std::span<const EnumName<RenderMode>>(kRenderModes));
  ar.Field("worldCamera", worldCamera);
  ar.Field("planeDistance", planeDistance);
  ar.Field("sortingOrder", sortingOrder);
  ar.Field("scaleMode", scaleMode, std::span<const EnumName<ScaleMode>>(kScaleModes));
  ar.Field("scaleFactor", scaleFactor);
  ar.Field("referenceResolution", referenceResolution);
  ar.Field("matchWidthOrHeight", matchWidthOrHeight);
}

}  // namespace engine::ui
