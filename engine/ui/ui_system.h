#pragma once
// The interface's engine-wide part: it resolves every enabled canvas into screen rectangles,
// routes pointer events to elements, and collects what to draw.
//
// Each frame:
//   Update (before the routines and tweens): the input layer's pointer events, in order, go
//     to the top-most element under each pointer (see pointer_events.h). A gesture whose
//     first touch hits no element that blocks raycasts belongs to the world: its down, moves
//     and up come out on UnhandledPointerEvents() instead, for the house's own drag and
//     selection code.
//   LateUpdate (just before the renderer): layouts and rectangles again, as tweens and code
//     moved them, and the draw list.
//
// Hit testing takes the top-most element whose graphic is a raycast target, under a canvas
// that takes pointers, not below a canvas group that lets them through, and inside every
// RectMask above it.
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/handle.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/rx/subject.h"
#include "engine/ui/pointer_events.h"
#include "engine/ui/ui_draw_list.h"
#include "engine/ui/ui_rect.h"

namespace engine::ui {

class Canvas;
class Graphic;
class RectTransform;

class UiSystem final : public EngineService {
 public:
  static constexpr float kDefaultDragThreshold = 10;  // pixels

  explicit UiSystem(Engine& engine);
  ~UiSystem() override;
  static UiSystem& Of(Engine& engine) { return engine.Service<UiSystem>(); }

  // The screen that canvases cover: the renderer's, unless set here (tests and tools that
  // lay out for a given phone).
  Vec2 ScreenSize() const;
  void SetScreenSize(const Vec2& size) { _screenOverride = size; }
  void ClearScreenSize() { _screenOverride.reset(); }

  float DragThreshold() const { return _dragThreshold; }
  void SetDragThreshold(float pixels) { _dragThreshold = pixels >= 0 ? pixels : 0; }

  // Layouts and rectangles of every enabled canvas, now.
  void Resolve();
  // Counts resolves; a RectTransform placed in the latest one is resolved.
  uint64_t ResolvePass() const { return _pass; }
  // Elements placed by the latest resolve (objects with a RectTransform under a canvas).
  size_t ElementCount() const { return _elementCount; }

  // The top-most element hit at a screen point, or null. As of this frame's latest resolve;
  // resolves first when there was none this frame.
  GameObject* Raycast(const Vec2& screen);
  // Every element hit there, the top-most first.
  void RaycastAll(const Vec2& screen, std::vector<GameObject*>& out);

  // Routes what the input layer has queued (the engine does this every frame).
  void ProcessPointerEvents();
  // Routes one event as if it had come from the input layer.
  void RoutePointerEvent(const input::PointerEvent& event);
  rx::Observable<input::PointerEvent> UnhandledPointerEvents() const {
    return _unhandled.AsObservable();
  }
  // Whether the pointer is down in a gesture that the interface took.
  bool IsPointerOverUi(int pointerId) const;
  // The gesture state of a pointer that is down; null when it is up.
  const PointerEventData* PointerState(int pointerId) const;

  // Resolves and collects what to draw (the engine does this every frame), and hands the
  // renderer its copy (render::Renderer::Interface).
  void BuildDrawList();
  // Off for a run that never draws (headless play): the late pass still lays everything out
  // where the game and its pointers find it, but collects nothing to draw. On by default.
  void SetDrawListWanted(bool wanted) { _drawListWanted = wanted; }
  bool DrawListWanted() const { return _drawListWanted; }
  const UiDrawList& DrawList() const { return _drawList; }

 private:
  friend class Canvas;
  void AddCanvas(Canvas* canvas);
  void RemoveCanvas(Canvas* canvas);

  struct Element {
    RectTransform* rect = nullptr;
    Graphic* graphic = nullptr;
    int batch = 0;
    float alpha = 1;
    bool blocks = true;
    bool raycasts = true;  // its canvas takes pointers
    bool clipped = false;
    UiRect clip;
  };
  struct Batch {
    Canvas* canvas = nullptr;
    UiRect pixelRect;
    float scale = 1;
    bool hasCamera = false;
    render::CameraView view;
  };
  struct Context {
    Vec2 origin{0, 0};      // pixels of the parent's lower left corner (in its own terms)
    Vec2 size{0, 0};        // the parent's size in its own units
    Vec2 pixelScale{1, 1};  // pixels per unit of the parent
    float alpha = 1;
    bool blocks = true;
    bool raycasts = true;
    bool clipped = false;
    UiRect clip;
  };
  struct Gesture {
    PointerEventData data;
    bool world = false;
    Handle<GameObject> press;
    Handle<GameObject> drag;
  };

  void SortCanvases();
  void PublishToRenderer();
  void Visit(Transform& node, const Context& parent, int batch, Canvas* root, bool isRoot);
  static void Place(RectTransform& rect, const Context& parent, bool isRoot);
  // Resolves unless this frame's resolve still holds (no handler ran since).
  void EnsureResolved();
  GameObject* HitAt(const Vec2& screen) const;
  Gesture* FindGesture(int id);
  void Down(const input::PointerEvent& e);
  void Move(const input::PointerEvent& e);
  void Up(const input::PointerEvent& e);

  Engine& _engine;
  int _updateSystem = 0;
  int _lateSystem = 0;
  std::optional<Vec2> _screenOverride;
  float _dragThreshold = kDefaultDragThreshold;

  std::vector<Canvas*> _canvases;  // enabled, in the order they were enabled
  std::vector<Canvas*> _sorted;
  std::vector<Element> _elements;
  std::vector<Batch> _batches;
  size_t _elementCount = 0;
  uint64_t _pass = 0;
  int64_t _resolvedFrame = -1;
  // Handlers may build, move or remove elements; hits after them must see the change.
  bool _dirty = true;
  bool _drawListWanted = true;

  std::vector<Gesture> _gestures;
  rx::Subject<input::PointerEvent> _unhandled;
  UiDrawList _drawList;
};

// A ray from the camera through a screen point, for the screen the interface covers: what
// the house casts to find the slot or the monster under a finger.
render::Ray ScreenPointToRay(const render::Camera& camera, const Vec2& screen);
// Where a point of the world shows on that screen (z: its distance in front of the camera),
// for interface elements that follow something in the house.
Vec3 WorldToScreenPoint(const render::Camera& camera, const Vec3& world);

}  // namespace engine::ui
