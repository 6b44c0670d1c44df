#pragma once
// Mouse, touch and keys. The platform's events are read once a frame, at its end, so the
// next frame's components see what happened in between; events injected by tests and by
// the built-in player go into the very same queue and state, and nothing tells them apart.
//
// Pointers: the mouse's buttons are pointers -1 (left), -2 (right) and -3 (middle), as the
// game's interface code expects; each finger on a touch screen is pointer 0, 1, 2... (the
// smallest number not in use when it touches). Positions are in pixels of the drawn picture
// with the origin at the bottom left, y up: the same numbers a camera turns into rays.
// A pointer that is up reports no moves; the mouse's plain position is MousePosition().
//
// Keys: Esc (and a phone's back key) is the back key, announced on BackKeyPressed; F11
// switches the window between fullscreen and a window.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/math.h"
#include "engine/rx/subject.h"

namespace engine::input {

enum class PointerKind { Down, Move, Up };

const char* ToString(PointerKind kind);

inline constexpr int kMouseLeft = -1;
inline constexpr int kMouseRight = -2;
inline constexpr int kMouseMiddle = -3;

struct PointerEvent {
  PointerKind kind = PointerKind::Down;
  int id = kMouseLeft;
  Vec2 position{0, 0};
  bool operator==(const PointerEvent&) const = default;
};

enum class Key : uint8_t {
  Unknown,
  Escape,
  Back,  // a phone's back key; counts as the back key like Escape
  Return,
  Space,
  Backspace,
  Tab,
  Left,
  Right,
  Up,
  Down,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  A,
  B,
  C,
  D,
  E,
  F,
  G,
  H,
  I,
  J,
  K,
  L,
  M,
  N,
  O,
  P,
  Q,
  R,
  S,
  T,
  U,
  V,
  W,
  X,
  Y,
  Z,
  Num0,
  Num1,
  Num2,
  Num3,
  Num4,
  Num5,
  Num6,
  Num7,
  Num8,
  Num9,
  Count
};

struct ScreenSize {
  int width = 0;
  int height = 0;
  bool operator==(const ScreenSize&) const = default;
};

class Input final : public EngineService {
 public:
  // Events waiting to be taken beyond this many are dropped, oldest first, so a run without
  // any interface to take them cannot grow without end.
  static constexpr size_t kMaxPendingPointerEvents = 1024;

  explicit Input(Engine& engine);
  ~Input() override;

  // Reads the platform's waiting events, when a window's platform layer is up (otherwise
  // nothing happens). The engine calls this at the end of every frame.
  void Poll();
  // Ends the current frame's key presses and releases; called just before Poll.
  void BeginFrame();

  // The same path platform events take. False, with nothing queued, for a position that is
  // not a finite number, an id below -3, a Down for a pointer that is already down, or a
  // Move or Up for one that is not.
  bool InjectPointer(const PointerEvent& event);
  void InjectKey(Key key, bool down);
  void InjectQuit();
  void InjectResize(int width, int height);

  // Pointer events in the order they happened, for the interface layer to take.
  const std::deque<PointerEvent>& PendingPointerEvents() const { return _pending; }
  std::vector<PointerEvent> TakePointerEvents();
  size_t DroppedPointerEvents() const { return _dropped; }

  // For a recording of the run: sees every pointer event as it is taken (what the interface
  // acted on, in order) and every key as it goes down or up. One watcher each; empty stops.
  void WatchTakenPointers(std::function<void(const PointerEvent&)> watcher) {
    _pointerWatcher = std::move(watcher);
  }
  void WatchKeys(std::function<void(Key, bool down)> watcher) { _keyWatcher = std::move(watcher); }

  bool IsPointerDown(int id) const;
  std::optional<Vec2> PointerPosition(int id) const;  // nothing while the pointer is up
  std::vector<int> PointersDown() const;
  Vec2 MousePosition() const { return _mouse; }

  bool GetKey(Key key) const { return _keys[Index(key)]; }
  bool GetKeyDown(Key key) const { return _pressed[Index(key)]; }
  bool GetKeyUp(Key key) const { return _released[Index(key)]; }

  rx::Observable<rx::Unit> BackKeyPressed() const { return _back.AsObservable(); }
  // The window was asked to close (its close button, or the platform quitting).
  bool QuitRequested() const { return _quit; }
  rx::Observable<rx::Unit> OnQuitRequested() const { return _quitSubject.AsObservable(); }
  ScreenSize Screen() const { return _screen; }
  rx::Observable<ScreenSize> OnResized() const { return _resized.AsObservable(); }
  // Screen height known before the first resize (pointer y is counted from the bottom).
  void SetScreenSize(int width, int height) { _screen = {width, height}; }
  // Where the game's picture lies in the window, in pixels from its bottom left (the
  // renderer's ScreenArea): platform pointer positions are counted from its corner, so a
  // pointer over the bars beside a narrower picture is outside the screen.
  void SetScreenArea(int x, int y, int width, int height) {
    _areaOrigin = Vec2(static_cast<float>(x), static_cast<float>(y));
    _screen = {width, height};
  }

 private:
  static size_t Index(Key key) { return static_cast<size_t>(key); }
  void PollPlatform();

  Engine& _engine;
  int _system = 0;
  std::deque<PointerEvent> _pending;
  size_t _dropped = 0;
  struct Down {
    int id;
    Vec2 position;
  };
  std::vector<Down> _down;
  Vec2 _mouse{0, 0};
  std::array<bool, static_cast<size_t>(Key::Count)> _keys{};
  std::array<bool, static_cast<size_t>(Key::Count)> _pressed{};
  std::array<bool, static_cast<size_t>(Key::Count)> _released{};
  bool _quit = false;
  ScreenSize _screen;
  Vec2 _areaOrigin{0, 0};
  rx::Subject<rx::Unit> _back;
  rx::Subject<rx::Unit> _quitSubject;
  rx::Subject<ScreenSize> _resized;
  std::function<void(const PointerEvent&)> _pointerWatcher;
  std::function<void(Key, bool)> _keyWatcher;
  // Platform finger ids to the pointer numbers handed out for them.
  std::vector<std::pair<int64_t, int>> _fingers;
};

}  // namespace engine::input
