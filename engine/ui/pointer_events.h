#pragma once
// Pointer events as interface components receive them. A component takes a kind of event by
// implementing its handler interface; the UI system sends each event to the top-most element
// under the pointer and, when that element has no handler for it, to the nearest parent that
// has one.
//
// One gesture of one pointer (a finger, or a mouse button held down):
//   down    to the nearest IPointerDownHandler above the element under the pointer; that
//           object is the pressed one (or, without a down handler, the nearest click handler)
//   drag    once the pointer has moved `dragThreshold` pixels from where it went down, the
//           nearest IDragHandler above the pressed element gets OnBeginDrag, then OnDrag for
//           every move, and OnEndDrag when the pointer goes up. The pressed object is sent
//           its up at the start of the drag and can no longer be clicked.
//   up      to the pressed object;
//   click   to the pressed object when the pointer goes up over it (the nearest click handler
//           above the element under the pointer is the pressed object) and no drag began.
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine::ui {

enum class PointerButton { Left, Right, Middle };

struct PointerEventData {
  int pointerId = -1;
  PointerButton button = PointerButton::Left;
  Vec2 position{0, 0};       // screen pixels, now
  Vec2 delta{0, 0};          // since the pointer's previous event
  Vec2 pressPosition{0, 0};  // where it went down
  // The top-most element under the pointer when it went down, and now (down and up only;
  // null over nothing).
  GameObject* rawPointerPress = nullptr;
  GameObject* pointerCurrentRaycast = nullptr;
  GameObject* pointerPress = nullptr;  // receives up and click
  GameObject* pointerDrag = nullptr;   // receives the drag events
  bool dragging = false;
  bool eligibleForClick = false;
};

class IPointerDownHandler {
 public:
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(PointerEventData& data) = 0;
};

class IPointerUpHandler {
 public:
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(PointerEventData& data) = 0;
};

class IPointerClickHandler {
 public:
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(PointerEventData& data) = 0;
};

class IBeginDragHandler {
 public:
  virtual ~IBeginDragHandler() = default;
  virtual void OnBeginDrag(PointerEventData& data) = 0;
};

class IDragHandler {
 public:
  virtual ~IDragHandler() = default;
  virtual void OnDrag(PointerEventData& data) = 0;
};

class IEndDragHandler {
 public:
  virtual ~IEndDragHandler() = default;
  virtual void OnEndDrag(PointerEventData& data) = 0;
};

}  // namespace engine::ui
