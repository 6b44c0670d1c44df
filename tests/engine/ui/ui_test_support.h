#pragma once
// Small screens for the interface tests, built by code: a canvas on a screen of a given
// size, elements placed by their anchors, and components that write down the pointer events
// they get.
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "engine/ui/pointer_events.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/snap_scroller.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"

namespace uitest {

using namespace engine;
using namespace engine::ui;

struct Placement {
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 position{0, 0};
  Vec2 size{100, 100};
};

inline Canvas& MakeCanvas(Engine& e, const Vec2& screen, const std::string& name = "Canvas") {
  UiSystem::Of(e).SetScreenSize(screen);
  GameObject& obj = e.CreateObject(name);
  return obj.AddComponent<Canvas>();
}

inline RectTransform& AddElement(Transform& parent, const std::string& name, const Placement& p) {
  GameObject& obj = parent.gameObject().GetEngine().CreateObject(name, &parent);
  RectTransform& rt = obj.AddComponent<RectTransform>();
  rt.anchorMin = p.anchorMin;
  rt.anchorMax = p.anchorMax;
  rt.pivot = p.pivot;
  rt.anchoredPosition = p.position;
  rt.sizeDelta = p.size;
  return rt;
}

// An element with its lower left corner at `min` (pixels of a constant-size canvas that
// fills the screen, parent at the screen's origin) and `size` big.
inline RectTransform& AddBox(Transform& parent, const std::string& name, const Vec2& min,
                             const Vec2& size) {
  return AddElement(parent, name, {{0, 0}, {0, 0}, {0, 0}, min, size});
}

inline Image& AddImage(Transform& parent, const std::string& name, const Vec2& min,
                       const Vec2& size) {
  return AddBox(parent, name, min, size).gameObject().AddComponent<Image>();
}

// Writes "name:event" for every pointer event it receives.
struct EventLog {
  std::vector<std::string> lines;
  std::vector<PointerEventData> data;
  void Add(const Component& c, const char* what, const PointerEventData& d) {
    lines.push_back(c.gameObject().Name() + ":" + what);
    data.push_back(d);
  }
};

class PressRecorder final : public Component, public IPointerDownHandler, public IPointerUpHandler {
 public:
  EventLog* log = nullptr;
  void OnPointerDown(PointerEventData& d) override { log->Add(*this, "down", d); }
  void OnPointerUp(PointerEventData& d) override { log->Add(*this, "up", d); }
};

class ClickRecorder final : public Component, public IPointerClickHandler {
 public:
  EventLog* log = nullptr;
  void OnPointerClick(PointerEventData& d) override { log->Add(*this, "click", d); }
};

class DragRecorder final : public Component,
                           public IBeginDragHandler,
                           public IDragHandler,
                           public IEndDragHandler {
 public:
  EventLog* log = nullptr;
  void OnBeginDrag(PointerEventData& d) override { log->Add(*this, "beginDrag", d); }
  void OnDrag(PointerEventData& d) override { log->Add(*this, "drag", d); }
  void OnEndDrag(PointerEventData& d) override { log->Add(*this, "endDrag", d); }
};

// Pointer gestures through the input layer, one frame per event, as a finger would give.
class Finger {
 public:
  Finger(Engine& e, int id = 0) : _engine(e), _id(id) {}
  void Down(const Vec2& p) { Send(input::PointerKind::Down, p); }
  void Move(const Vec2& p) { Send(input::PointerKind::Move, p); }
  void Up(const Vec2& p) { Send(input::PointerKind::Up, p); }
  void Tap(const Vec2& p) {
    Down(p);
    Up(p);
  }

 private:
  void Send(input::PointerKind kind, const Vec2& p) {
    _engine.Service<input::Input>().InjectPointer({kind, _id, p});
    _engine.Frame();
  }
  Engine& _engine;
  int _id;
};

}  // namespace uitest
