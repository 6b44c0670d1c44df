/*
 * Flattens the enabled canvases into one list of placed elements in paint order and reads it two
 * ways: backwards to find what lies under a pointer, forwards to collect draw items. Resolve
 * rebuilds that list, and _dirty together with the frame number tells pointer code when it has
 * gone stale. A pointer's Down opens a gesture that its Move and Up look up by id, and targets are
 * kept in it as handles because game handlers may destroy them between events. Late in the frame
 * BuildDrawList resolves afresh and copies the result to the renderer.
 */
#include "engine/ui/ui_system.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/render/renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"

namespace engine::ui {

namespace {

// Ids other than the right and middle mouse ids, touches included, count as Left.
PointerButton ButtonOf(int pointerId) {
  if (pointerId == input::kMouseRight) return PointerButton::Right;
  if (pointerId == input::kMouseMiddle) return PointerButton::Middle;
  return PointerButton::Left;
}

template <class I>
I* HandlerOn(Component& c) {
  // Tested at the moment of each call, so a component that an earlier handler disabled gets no
  // call.
  if (c.IsDestroying() || !c.IsActiveAndEnabled()) return nullptr;
  return dynamic_cast<I*>(&c);
}

template <class I>
bool HasHandler(const GameObject& obj) {
  // An inactive or dying object counts as having no handler, so FindHandler climbs past it to its
  // parents.
  if (obj.IsDestroying() || !obj.ActiveInHierarchy()) return false;
  for (const auto& c : obj.Components())
    if (HandlerOn<I>(*c)) return true;
  return false;
}

// The object itself or the nearest one above it that handles I.
template <class I>
GameObject* FindHandler(GameObject* start) {
  for (Transform* t = start ? &start->transform() : nullptr; t; t = t->Parent())
    if (HasHandler<I>(t->gameObject())) return &t->gameObject();
  return nullptr;
}

// Calls every handler of I on the object, in component order. Index loop: a handler may
// add components.
template <class I, class Fn>
bool Execute(GameObject* obj, Fn&& call) {
  if (!obj || obj->IsDestroying()) return false;
  bool any = false;
  const auto& comps = obj->Components();
  for (size_t i = 0; i < comps.size(); ++i) {
    if (I* h = HandlerOn<I>(*comps[i])) {
      call(*h);
      any = true;
    }
  }
  return any;
}

Handle<GameObject> HandleOf(GameObject* obj) {
  return obj ? obj->GetHandle() : Handle<GameObject>();
}

}  // namespace

UiSystem::UiSystem(Engine& engine) : _engine(engine) {
  // Before routines and tweens (order 0), so what a click starts moves in the same frame.
  _updateSystem = engine.AddSystem(
      Phase::Update, [this] { ProcessPointerEvents(); }, -100);
  // Just before the renderer (1000), after everything that moves elements in LateUpdate.
  _lateSystem = engine.AddSystem(
      Phase::LateUpdate,
      [this] {
        if (!_drawListWanted) {
          // When the last canvas goes, the leftover draw list still lets one more build through,
          // which empties it here and in the renderer. After that, frames without a canvas cost
          // nothing.
          if (!_canvases.empty()) Resolve();
        } else if (!_canvases.empty() || _drawList.Size() > 0) {
          BuildDrawList();
        }
      },
      900);
}

UiSystem::~UiSystem() {
  // Both callbacks capture this, so they have to be gone before the object is.
  _engine.RemoveSystem(_updateSystem);
  _engine.RemoveSystem(_lateSystem);
}

Vec2 UiSystem::ScreenSize() const {
  if (_screenOverride) return *_screenOverride;
  return _engine.Service<render::Renderer>().ScreenSize();
}

// A second add keeps the canvas's first place in the list. That place matters: it settles the
// paint order between canvases that otherwise sort as equal.
void UiSystem::AddCanvas(Canvas* canvas) {
  if (std::find(_canvases.begin(), _canvases.end(), canvas) == _canvases.end())
    _canvases.push_back(canvas);
  _dirty = true;
}

void UiSystem::RemoveCanvas(Canvas* canvas) {
  auto it = std::find(_canvases.begin(), _canvases.end(), canvas);
  if (it != _canvases.end()) _canvases.erase(it);
  // The element and batch lists may still point at this canvas's objects; the flag makes the next
  // query rebuild them first.
  _dirty = true;
}

// Fills _sorted back to front with root canvases only. Nested canvases are reached when Visit
// walks down from their root, so listing them here would place them twice.
void UiSystem::SortCanvases() {
  _sorted.clear();
  for (Canvas* c : _canvases)
    if (c->IsActiveAndEnabled() && !c->gameObject().IsDestroying() && c->IsRootCanvas())
      _sorted.push_back(c);
  std::stable_sort(_sorted.begin(), _sorted.end(), [](const Canvas* a, const Canvas* b) {
    const bool aOverlay = a->renderMode == RenderMode::ScreenSpaceOverlay;
    const bool bOverlay = b->renderMode == RenderMode::ScreenSpaceOverlay;
    if (aOverlay != bOverlay) return bOverlay;  // camera canvases first, under the overlays
    // Orders are compared only within one kind: a camera canvas with order 50 is still painted
    // before an overlay with order 0.
    if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
    if (!aOverlay && a->planeDistance != b->planeDistance)
      return a->planeDistance > b->planeDistance;  // the farther plane is covered
    // Ties count as equal, and the stable sort then leaves them in enabling order, the later one
    // on top.
    return false;
  });
}

void UiSystem::Resolve() {
  // Raised before the walk, so rectangles reached this time carry the new number, while those in
  // hidden branches keep an old one and thus read as not resolved.
  ++_pass;
  // Cleared before the walk rather than after it, so a canvas added or removed meanwhile leaves
  // the flag set for the next query.
  _dirty = false;
  _resolvedFrame = _engine.Time().frameCount;
  _elements.clear();
  _batches.clear();
  _elementCount = 0;
  SortCanvases();
  const Vec2 screen = ScreenSize();
  for (Canvas* canvas : _sorted) {
    Batch b;
    b.canvas = canvas;
    b.pixelRect = canvas->PixelRect(screen);
    b.scale = canvas->ComputeScaleFactor(b.pixelRect.Size());
    if (render::Camera* cam = canvas->CameraInUse()) {
      b.hasCamera = true;
      b.view = cam->View();
    }
    _batches.push_back(b);
    const auto* raycaster = canvas->gameObject().GetComponent<GraphicRaycaster>();
    Context root;
    root.origin = b.pixelRect.min;
    // Canvas units, not pixels: 1080 x 1920 pixels at scale 2 give children a parent of 540 x 960.
    root.size = b.pixelRect.Size() / b.scale;
    root.pixelScale = Vec2(b.scale);
    root.alpha = 1;
    root.blocks = true;
    // A canvas without a raycaster takes pointers; only a disabled raycaster turns them off.
    root.raycasts = !raycaster || raycaster->Enabled();
    root.clipped = false;
    Visit(canvas->transform(), root, static_cast<int>(_batches.size()) - 1, canvas, true);
  }
}

void UiSystem::Place(RectTransform& rt, const Context& parent, bool isRoot) {
  if (isRoot) {
    // A root canvas is the screen (or its camera's part of it), whatever its fields say.
    rt._size = parent.size;
    rt._pixelScale = parent.pixelScale;
    rt._anchorRefPx = parent.origin + rt.pivot * parent.size * parent.pixelScale;
    rt._pivotPx = rt._anchorRefPx;
  } else {
    // Anchors are fractions of the parent, and sizeDelta is added to the span between them. With a
    // parent 400 wide, anchors 0.25 to 0.75, pivot 0.5, sizeDelta 20 and anchoredPosition 10, the
    // span is 200, the size 220 and the pivot lies 210 units from the parent's origin. At 2 pixels
    // per unit and local scale 1 that is a rectangle from 200 to 640 pixels.
    const Vec2 span = (rt.anchorMax - rt.anchorMin) * parent.size;
    const Vec2 anchorRef = (rt.anchorMin + (rt.anchorMax - rt.anchorMin) * rt.pivot) * parent.size;
    rt._size = span + rt.sizeDelta;
    rt._anchorRefPx = parent.origin + anchorRef * parent.pixelScale;
    // The offset uses the parent's scale, not the element's own, so changing the local scale grows
    // the element about a pivot that stays put.
    rt._pivotPx = parent.origin + (anchorRef + rt.anchoredPosition) * parent.pixelScale;
    const Vec3& s = rt.transform().LocalScale();
    rt._pixelScale = parent.pixelScale * Vec2(s.x, s.y);
  }
  rt._parentPixelScale = parent.pixelScale;
  rt._parentSize = parent.size;
  const Vec2 c0 = rt._pivotPx - rt.pivot * rt._size * rt._pixelScale;
  const Vec2 c1 = rt._pivotPx + (Vec2(1, 1) - rt.pivot) * rt._size * rt._pixelScale;
  // A negative scale swaps the corners. With pivot 0, size 100, scale -1 and the pivot at 300, c0
  // is 300 and c1 is 200; sorting them keeps Contains and Intersect meaningful.
  rt._screenRect = {glm::min(c0, c1), glm::max(c0, c1)};
}

// Walks depth first and records an element before its children, so a later entry in _elements is
// painted over an earlier one. An object without a RectTransform hands its parent's context on
// unchanged. Returning early drops the whole branch, for drawing and for hits.
void UiSystem::Visit(Transform& node, const Context& parent, int batch, Canvas* root, bool isRoot) {
  GameObject& obj = node.gameObject();
  if (!obj.ActiveSelf() || obj.IsDestroying()) return;
  Context ctx = parent;
  if (RectTransform* rt = FindRectTransform(obj)) {
    const RectTransform::Siblings& sib = rt->UiSiblings();
    if (sib.canvas && !sib.canvas->Enabled()) return;
    // Runs before Place so that a size it sets counts in this same pass. A root is left out
    // because Place takes its size from the screen.
    if (!isRoot && sib.fitter && sib.fitter->Enabled()) sib.fitter->Fit(*rt);
    Place(*rt, parent, isRoot);
    rt->_canvas = root;
    rt->_resolvedBy = this;
    rt->_resolvePass = _pass;
    ++_elementCount;
    // Applied before the graphic is recorded, so a group also affects its own object. Alpha 0.5
    // inside a group of 0.5 gives 0.25; with ignoreParentGroups it stays 0.5, and blocking too
    // starts over from this group.
    if (const CanvasGroup* g = sib.group; g && g->Enabled()) {
      if (g->ignoreParentGroups) {
        ctx.alpha = g->alpha;
        ctx.blocks = g->blocksRaycasts;
      } else {
        ctx.alpha *= g->alpha;
        ctx.blocks = ctx.blocks && g->blocksRaycasts;
      }
    }
    if (sib.graphic && sib.graphic->Enabled()) {
      Element e;
      e.rect = rt;
      e.graphic = sib.graphic;
      e.batch = batch;
      e.alpha = ctx.alpha;
      e.blocks = ctx.blocks;
      e.raycasts = ctx.raycasts;
      e.clipped = ctx.clipped;
      e.clip = ctx.clip;
      _elements.push_back(e);
    }
    // Comes after the graphic was recorded, so a mask clips what is below it but not its own
    // object. Nested masks narrow the clip to their common area.
    if (sib.mask && sib.mask->Enabled()) {
      ctx.clip = ctx.clipped ? ctx.clip.Intersect(rt->_screenRect) : rt->_screenRect;
      ctx.clipped = true;
    }
    // The corner at the element's own minimum, which under a negative scale is not
    // _screenRect.min. Children are measured from here along the equally negative pixelScale.
    ctx.origin = rt->LocalToScreen(rt->LocalRect().min);
    ctx.size = rt->_size;
    ctx.pixelScale = rt->_pixelScale;
    // Must stay between placing this element and visiting its children, which are then placed with
    // what the layout gave them.
    if (sib.layout && sib.layout->Enabled()) sib.layout->Arrange(*rt);
  }
  const std::vector<Transform*>& children = node.Children();
  for (size_t i = 0; i < children.size(); ++i) Visit(*children[i], ctx, batch, root, false);
}

void UiSystem::EnsureResolved() {
  const int64_t frame = _engine.Time().frameCount;
  // The frame test covers movement since an earlier frame, which sets no flag.
  if (_dirty || _pass == 0 || frame != _resolvedFrame) Resolve();
}

// After moving an element in code, call Resolve first, as BuiltInPlayer::Tap does; otherwise a
// resolve made earlier this frame still answers with the old place.
GameObject* UiSystem::Raycast(const Vec2& screen) {
  EnsureResolved();
  return HitAt(screen);
}

// Searches from the end, where the top-most elements are. It does not resolve, so callers run
// EnsureResolved before it. Alpha plays no part, and an element without any handler still hides
// what is behind it.
GameObject* UiSystem::HitAt(const Vec2& screen) const {
  for (size_t i = _elements.size(); i-- > 0;) {
    const Element& e = _elements[i];
    if (!e.raycasts || !e.blocks || !e.graphic->raycastTarget) continue;
    if (e.clipped && !e.clip.Contains(screen)) continue;
    if (e.rect->_screenRect.Contains(screen)) return &e.rect->gameObject();
  }
  return nullptr;
}

void UiSystem::RaycastAll(const Vec2& screen, std::vector<GameObject*>& out) {
  EnsureResolved();
  out.clear();
  for (size_t i = _elements.size(); i-- > 0;) {
    const Element& e = _elements[i];
    // The same tests as in HitAt; keep the two alike, or the first entry here stops matching what
    // Raycast returns.
    if (!e.raycasts || !e.blocks || !e.graphic->raycastTarget) continue;
    if (e.clipped && !e.clip.Contains(screen)) continue;
    if (e.rect->_screenRect.Contains(screen)) out.push_back(&e.rect->gameObject());
  }
}

// ----- pointer routing

void UiSystem::ProcessPointerEvents() {
  input::Input& in = _engine.Service<input::Input>();
  if (in.PendingPointerEvents().empty()) return;
  // What moved since the last frame's drawing must be where the pointer finds it.
  _dirty = true;
  for (const input::PointerEvent& e : in.TakePointerEvents()) RoutePointerEvent(e);
}

void UiSystem::RoutePointerEvent(const input::PointerEvent& event) {
  switch (event.kind) {
    case input::PointerKind::Down:
      Down(event);
      break;
    case input::PointerKind::Move:
      Move(event);
      break;
    case input::PointerKind::Up:
      Up(event);
      break;
  }
}

// The result points into _gestures and is invalid once a gesture is added or removed, so look it
// up again after running handlers.
UiSystem::Gesture* UiSystem::FindGesture(int id) {
  for (Gesture& g : _gestures)
    if (g.data.pointerId == id) return &g;
  return nullptr;
}

bool UiSystem::IsPointerOverUi(int pointerId) const {
  for (const Gesture& g : _gestures)
    if (g.data.pointerId == pointerId) return !g.world;
  return false;
}

const PointerEventData* UiSystem::PointerState(int pointerId) const {
  for (const Gesture& g : _gestures)
    if (g.data.pointerId == pointerId) return &g.data;
  return nullptr;
}

void UiSystem::Down(const input::PointerEvent& e) {
  if (FindGesture(e.id)) {
    Log::Warning(
        Format("[UI] pointer {0} went down twice without going up; the second press "
               "is ignored",
               e.id));
    return;
  }
  EnsureResolved();
  GameObject* hit = HitAt(e.position);
  Gesture g;
  g.data.pointerId = e.id;
  g.data.button = ButtonOf(e.id);
  g.data.position = e.position;
  g.data.pressPosition = e.position;
  g.data.rawPointerPress = hit;
  g.data.pointerCurrentRaycast = hit;
  g.data.eligibleForClick = true;
  if (!hit) {
    g.world = true;
    // Listed before subscribers are told, so they already find the pointer in PointerState. The
    // world keeps this gesture until Up, even if the pointer later passes over an element.
    _gestures.push_back(g);
    _unhandled.OnNext(e);
    return;
  }
  // Handlers get a copy: they may route further events, which would move the gesture list.
  PointerEventData data = g.data;
  // Press and drag targets are searched separately, each climbing from the hit, so a press can
  // belong to a button and the drag to a list around it.
  GameObject* press = FindHandler<IPointerDownHandler>(hit);
  data.pointerPress = press;
  data.pointerDrag = FindHandler<IDragHandler>(hit);
  Handle<GameObject> drag = HandleOf(data.pointerDrag);
  if (press) {
    Execute<IPointerDownHandler>(press, [&](IPointerDownHandler& h) { h.OnPointerDown(data); });
    _dirty = true;
  } else {
    // Nothing is called on this object now; it is remembered so that Up can tell whether the
    // release is a click on it.
    press = FindHandler<IPointerClickHandler>(hit);
  }
  g.data = data;
  g.data.pointerPress = press;
  g.press = HandleOf(press);
  g.drag = drag;
  _gestures.push_back(g);
}

void UiSystem::Move(const input::PointerEvent& e) {
  Gesture* g = FindGesture(e.id);
  // A pointer that is not down has no gesture, so hovering does nothing.
  if (!g) return;
  if (g->world) {
    _unhandled.OnNext(e);
    return;
  }
  PointerEventData data = g->data;
  data.delta = e.position - data.position;
  data.position = e.position;
  const Handle<GameObject> dragHandle = g->drag;
  GameObject* drag = dragHandle.Get();
  GameObject* press = g->press.Get();
  data.pointerPress = press;
  data.pointerDrag = drag;
  bool pressLost = false;
  // Measured from the press point, while delta is only the latest step. With threshold 10, a press
  // at x 100 followed by moves to 106 and 112 starts the drag at the second move, with a delta of
  // 6. OnDrag follows in the same event.
  if (drag && !data.dragging && glm::length(e.position - data.pressPosition) >= _dragThreshold) {
    data.dragging = true;
    // Stays false for the rest of the gesture, so dragging back to the start does not click.
    data.eligibleForClick = false;
    Execute<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(data); });
    if (press && press != drag) {
      // The press turned into a drag of something else: the pressed element lets go.
      Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(data); });
      data.pointerPress = nullptr;
      pressLost = true;
    }
    _dirty = true;
  }
  drag = dragHandle.Get();  // a handler may have destroyed it
  if (data.dragging && drag) {
    Execute<IDragHandler>(drag, [&](IDragHandler& h) { h.OnDrag(data); });
    _dirty = true;
  }
  // Handlers may have routed events that moved the list or ended this gesture; if it has ended,
  // the state is dropped.
  if ((g = FindGesture(e.id))) {
    g->data = data;
    // Without this, Up would send the element a second OnPointerUp.
    if (pressLost) g->press.Reset();
  }
}

void UiSystem::Up(const input::PointerEvent& e) {
  Gesture* g = FindGesture(e.id);
  if (!g) return;
  const Gesture gesture = *g;
  // Removed before any handler runs, so handlers see the pointer as up and a new press with the
  // same id is accepted. The copy above is needed because erasing invalidates g.
  _gestures.erase(_gestures.begin() + (g - _gestures.data()));
  if (gesture.world) {
    _unhandled.OnNext(e);
    return;
  }
  PointerEventData data = gesture.data;
  data.delta = e.position - data.position;
  data.position = e.position;
  EnsureResolved();
  GameObject* hit = HitAt(e.position);
  data.pointerCurrentRaycast = hit;
  data.pointerPress = gesture.press.Get();
  data.pointerDrag = gesture.drag.Get();
  // OnPointerUp may destroy what was hit, so the click test below goes through a handle.
  Handle<GameObject> hitHandle = HandleOf(hit);
  if (GameObject* press = gesture.press.Get()) {
    Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(data); });
    _dirty = true;
  }
  if (GameObject* press = gesture.press.Get(); press && data.eligibleForClick) {
    GameObject* over = hitHandle.Get();
    // The release must lead up to the very object that was pressed. Sliding from a button onto its
    // own label still clicks; releasing over another button does not.
    if (over && FindHandler<IPointerClickHandler>(over) == press) {
      Execute<IPointerClickHandler>(press,
                                    [&](IPointerClickHandler& h) { h.OnPointerClick(data); });
      _dirty = true;
    }
  }
  if (GameObject* drag = gesture.drag.Get(); drag && data.dragging) {
    Execute<IEndDragHandler>(drag, [&](IEndDragHandler& h) { h.OnEndDrag(data); });
    _dirty = true;
  }
}

// ----- drawing

void UiSystem::BuildDrawList() {
  // Resolves without asking EnsureResolved, which would accept a resolve from this frame's pointer
  // events and miss what tweens moved since.
  Resolve();
  _drawList.Clear();
  _drawList.frame = _engine.Time().frameCount;
  _drawList.screenSize = ScreenSize();
  for (const Batch& b : _batches) {
    UiCanvasDraw c;
    c.canvas = b.canvas;
    c.mode = b.canvas->renderMode;
    c.sortingOrder = b.canvas->sortingOrder;
    c.pixelRect = b.pixelRect;
    c.scaleFactor = b.scale;
    c.hasCamera = b.hasCamera;
    c.view = b.view;
    c.planeDistance = b.canvas->planeDistance;
    _drawList.canvases.push_back(c);
  }
  // One cursor serves all canvases, since elements were recorded batch by batch. A canvas without
  // elements gets a count of zero.
  size_t next = 0;
  for (size_t b = 0; b < _batches.size(); ++b) {
    UiCanvasDraw& canvas = _drawList.canvases[b];
    canvas.firstItem = _drawList.items.size();
    for (; next < _elements.size() && _elements[next].batch == static_cast<int>(b); ++next) {
      const Element& e = _elements[next];
      const Color& base = e.graphic->color;
      // Alphas multiply: colour 0.8, tint 0.5 and groups 0.5 give 0.2.
      const Color& tint = e.graphic->Tint();
      const Color color{base.r * tint.r, base.g * tint.g, base.b * tint.b,
                        base.a * tint.a * e.alpha};
      if (color.a <= 0) continue;  // still hit, as an invisible button is still a button
      GraphicDrawContext ctx{*e.rect, color, e.clipped, e.clip};
      e.graphic->AddDrawItems(ctx, _drawList);
    }
    canvas.itemCount = _drawList.items.size() - canvas.firstItem;
  }
  PublishToRenderer();
}

void UiSystem::PublishToRenderer() {
  // The renderer cannot see this layer's types; it gets its own copy of what to draw, which
  // also outlives the elements that made it.
  render::ScreenDrawList& out = _engine.Service<render::Renderer>().Interface();
  out.Clear();
  out.frame = _drawList.frame;
  out.screenSize = _drawList.screenSize;
  for (const UiCanvasDraw& c : _drawList.canvases) {
    render::ScreenLayer layer;
    // A camera canvas that has no camera is drawn flat on the screen like an overlay.
    layer.onCameraPlane = c.mode == RenderMode::ScreenSpaceCamera && c.hasCamera;
    layer.view = c.view;
    layer.planeDistance = c.planeDistance;
    // Counted in the output list, because text without glyphs is dropped below and the indices of
    // the two lists can drift apart.
    layer.firstItem = out.items.size();
    for (size_t i = c.firstItem; i < c.firstItem + c.itemCount; ++i) {
      const UiDrawItem& d = _drawList.items[i];
      render::ScreenItem item;
      item.kind = d.kind == UiDrawKind::Text ? render::ScreenItemKind::Glyphs
                                             : render::ScreenItemKind::Rect;
      item.object = d.object;
      item.min = d.rect.min;
      item.max = d.rect.max;
      item.uvMin = d.uvMin;
      item.uvMax = d.uvMax;
      item.color = d.color;
      item.texture = out.TextureIndex(d.texture);
      item.cornerRadius = d.cornerRadius;
      item.greyscale = d.greyscale;
      item.flipX = d.flipX;
      item.flipY = d.flipY;
      item.radial = d.radial == RadialFill::Radial360;
      item.fillAmount = d.fillAmount;
      item.fillOrigin = d.fillOrigin;
      item.fillClockwise = d.fillClockwise;
      if (item.kind == render::ScreenItemKind::Glyphs) {
        if (!d.font || !d.glyphs || d.glyphs->empty()) continue;
        item.font = d.font;
        // All texts share one glyph array: with 12 glyphs already there, a text of 5 gets first 12
        // and count 5.
        item.firstGlyph = static_cast<uint32_t>(out.glyphs.size());
        item.glyphCount = static_cast<uint32_t>(d.glyphs->size());
        out.glyphs.insert(out.glyphs.end(), d.glyphs->begin(), d.glyphs->end());
        item.glyphOrigin = d.glyphOrigin;
        item.glyphScale = d.glyphScale;
      }
      item.clipped = d.clipped;
      item.clipMin = d.clip.min;
      item.clipMax = d.clip.max;
      out.items.push_back(item);
    }
    layer.itemCount = out.items.size() - layer.firstItem;
    out.layers.push_back(layer);
  }
}

// Takes the screen size from the UiSystem, not the renderer, so an overridden size holds for world
// picking as well.
render::Ray ScreenPointToRay(const render::Camera& camera, const Vec2& screen) {
  return camera.ScreenPointToRay(screen,
                                 UiSystem::Of(camera.gameObject().GetEngine()).ScreenSize());
}

Vec3 WorldToScreenPoint(const render::Camera& camera, const Vec3& world) {
  return camera.WorldToScreenPoint(world,
                                   UiSystem::Of(camera.gameObject().GetEngine()).ScreenSize());
}

}  // namespace engine::ui
