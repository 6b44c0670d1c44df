#pragma once
// Canvases: the roots that interface elements are resolved, drawn and hit under.
//
// A screen overlay canvas covers the whole screen and is drawn over the 3D picture. A camera
// canvas covers its camera's part of the screen and is drawn `planeDistance` in front of the
// camera (so the renderer places it in the world); hit testing is the same for both, as the
// plane faces the camera.
//
// Units: with ScaleWithScreenSize the canvas is `referenceResolution` units big on the axis
// that `matchWidthOrHeight` picks (0 width, 1 height, between: a blend of both in log
// space), so a layout authored for one phone fits every other; ConstantPixelSize uses
// `scaleFactor` pixels per unit.
//
// Canvases nested inside another are part of it (drawn in its order); disabling any canvas
// hides and silences everything under it. Between root canvases, camera canvases are drawn
// first (by sortingOrder, then the farthest plane first), then overlays by sortingOrder; ties
// go to the one enabled first. Hit testing goes the other way round.
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/render/camera.h"
#include "engine/resources/archive.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_rect.h"

namespace engine::ui {

enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera };
enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };

const char* ToString(RenderMode mode);

class Canvas final : public UiComponent {
 public:
  RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
  // Camera canvases: the camera (null: the main camera) and the distance in front of it.
  Handle<render::Camera> worldCamera;
  float planeDistance = 100;
  int sortingOrder = 0;
  ScaleMode scaleMode = ScaleMode::ConstantPixelSize;
  float scaleFactor = 1;
  Vec2 referenceResolution{1080, 1920};
  float matchWidthOrHeight = 0;

  bool IsRootCanvas() const;
  // The outermost canvas at or above this one.
  Canvas* RootCanvas();
  // The camera a camera canvas uses now: worldCamera, else the main camera; null for an
  // overlay or when there is no camera.
  render::Camera* CameraInUse() const;
  // Pixels per canvas unit and the pixel rectangle it covers, for a screen of `screenSize`.
  float ComputeScaleFactor(const Vec2& pixelSize) const;
  UiRect PixelRect(const Vec2& screenSize) const;

  // Resolves layouts and rectangles of every enabled canvas of the engine now, so code that
  // has just built or moved elements can read their rectangles in the same frame.
  static void ForceUpdateCanvases(Engine& engine);
  static void ForceUpdateCanvases();  // of Engine::Current()

  void OnEnable() override;
  void OnDisable() override;
  void Serialize(Archive& ar);
};

// Lets a canvas be hit by pointers. A root canvas without one is hit as if it had one; a
// disabled one makes everything under the canvas ignore pointers (a screen that must not be
// touched while it animates).
class GraphicRaycaster final : public UiComponent {};

// Alpha and interaction for a whole subtree: alpha multiplies the alpha of everything below;
// a group that is not interactable makes the buttons below it not interactable; a group that
// does not block raycasts lets pointers through everything below it to what lies beneath.
// Groups nest and multiply unless one ignores the groups above it.
class CanvasGroup final : public UiComponent {
 public:
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
  bool ignoreParentGroups = false;

  void Serialize(Archive& ar) {
    ar.Field("alpha", alpha);
    ar.Field("interactable", interactable);
    ar.Field("blocksRaycasts", blocksRaycasts);
    ar.Field("ignoreParentGroups", ignoreParentGroups);
  }
};

// Clips what is below it to its rectangle, both the drawing and the hits: the window of a
// scroller, through which only the current page shows.
class RectMask final : public UiComponent {};

}  // namespace engine::ui
