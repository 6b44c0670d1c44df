/*
 * Turns SDL events into one stream of pointer events, key states and notices for quitting and
 * resizing. At the end of a frame the registered system clears the last key edges and then drains
 * SDL's queue, and each event ends in one of the Inject methods, which tests can call directly.
 * InjectPointer keeps _down, the pointers now held, in step with _pending, the queue that
 * TakePointerEvents empties. Key edges last until the next BeginFrame, while _keys holds the
 * lasting state.
 */
#include "engine/input/input.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/core/format.h"
#include "engine/core/log.h"

namespace engine::input {

namespace {

// The ranges rely on SDL and Key both listing letters, 1 to 9 and F1 to F12 without gaps: D is A +
// 3 in both. SDL puts 0 after 9 and Key puts it before 1, so 0 needs its own case.
Key FromScancode(SDL_Scancode s) {
  if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z)
    return static_cast<Key>(static_cast<int>(Key::A) + (s - SDL_SCANCODE_A));
  if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9)
    return static_cast<Key>(static_cast<int>(Key::Num1) + (s - SDL_SCANCODE_1));
  if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F12)
    return static_cast<Key>(static_cast<int>(Key::F1) + (s - SDL_SCANCODE_F1));
  switch (s) {
    case SDL_SCANCODE_0:
      return Key::Num0;
    case SDL_SCANCODE_ESCAPE:
      return Key::Escape;
    case SDL_SCANCODE_AC_BACK:
      return Key::Back;
    case SDL_SCANCODE_RETURN:
      return Key::Return;
    case SDL_SCANCODE_SPACE:
      return Key::Space;
    case SDL_SCANCODE_BACKSPACE:
      return Key::Backspace;
    case SDL_SCANCODE_TAB:
      return Key::Tab;
    case SDL_SCANCODE_LEFT:
      return Key::Left;
    case SDL_SCANCODE_RIGHT:
      return Key::Right;
    case SDL_SCANCODE_UP:
      return Key::Up;
    case SDL_SCANCODE_DOWN:
      return Key::Down;
    default:
      return Key::Unknown;
  }
}

// The 0 for other buttons is also the first finger's number, so callers must test for it before
// injecting anything.
int MouseId(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT:
      return kMouseLeft;
    case SDL_BUTTON_RIGHT:
      return kMouseRight;
    case SDL_BUTTON_MIDDLE:
      return kMouseMiddle;
    default:
      return 0;  // further buttons are not pointers
  }
}

// Window points to picture pixels, y from the bottom.
Vec2 ToPixels(Uint32 windowId, float x, float y, bool normalised) {
  // The drawable can have more pixels than the window has points. With an 800x600 window and a
  // 1600x1200 drawable, a click at (100, 50) from the top left becomes (200, 1100) from the bottom
  // left. Normalised input, as fingers send it, runs from 0 to 1 and is scaled by the drawable
  // alone.
  SDL_Window* w = SDL_GetWindowFromID(windowId);
  if (!w) w = SDL_GL_GetCurrentWindow();
  int ww = 1, wh = 1, dw = 1, dh = 1;
  if (w) {
    SDL_GetWindowSize(w, &ww, &wh);
    SDL_GL_GetDrawableSize(w, &dw, &dh);
  }
  if (normalised) return {x * static_cast<float>(dw), (1.0f - y) * static_cast<float>(dh)};
  float sx = ww > 0 ? static_cast<float>(dw) / static_cast<float>(ww) : 1.0f;
  float sy = wh > 0 ? static_cast<float>(dh) / static_cast<float>(wh) : 1.0f;
  return {x * sx, static_cast<float>(dh) - y * sy};
}

}  // namespace

const char* ToString(PointerKind kind) {
  switch (kind) {
    case PointerKind::Down:
      return "Down";
    case PointerKind::Move:
      return "Move";
    case PointerKind::Up:
      return "Up";
  }
  return "?";
}

Input::Input(Engine& engine) : _engine(engine) {
  // Touches arrive as touches only; the platform's imitation mouse would double every tap.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  // Last in the frame, after rendering: what comes in now is for the next frame.
  _system = engine.AddSystem(
      Phase::EndOfFrame,
      [this] {
        // Clearing must come first: the edges Poll sets have to survive through the whole next
        // frame.
        BeginFrame();
        Poll();
      },
      1000);
}

// The system's callback holds this, so it must not outlive the object.
Input::~Input() { _engine.RemoveSystem(_system); }

void Input::BeginFrame() {
  _pressed.fill(false);
  _released.fill(false);
}

void Input::Poll() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) PollPlatform();
}

bool Input::InjectPointer(const PointerEvent& e) {
  if (!std::isfinite(e.position.x) || !std::isfinite(e.position.y)) {
    Log::Warning(Format("[Input] Pointer {0} {1} at a position that is not a number was ignored.",
                        e.id, ToString(e.kind)));
    return false;
  }
  if (e.id < kMouseMiddle) {
    Log::Warning(
        Format("[Input] Pointer id {0} is neither a mouse button nor a finger; ignored.", e.id));
    return false;
  }
  // The Down branch may reallocate _down and so invalidate this iterator; only Move and Up use it
  // afterwards, and they get there only when it points at an entry.
  auto it = std::find_if(_down.begin(), _down.end(), [&](const Down& d) { return d.id == e.id; });
  const bool isDown = it != _down.end();
  // The interface layer relies on every pointer going down, moving and coming up in that
  // order; a stream that breaks it (a press that began outside the window) is not passed on.
  if (e.kind == PointerKind::Down && isDown) return false;
  if (e.kind != PointerKind::Down && !isDown) return false;
  if (e.kind == PointerKind::Down) _down.push_back({e.id, e.position});
  if (e.kind == PointerKind::Move) it->position = e.position;
  if (e.kind == PointerKind::Up) _down.erase(it);
  // Negative ids are mouse buttons; fingers leave the mouse position alone.
  if (e.id < 0) _mouse = e.position;

  // The warning is given for the first drop only, while _dropped goes on counting.
  if (_pending.size() >= kMaxPendingPointerEvents) {
    _pending.pop_front();
    if (_dropped++ == 0)
      Log::Warning("[Input] Nobody takes the pointer events; the oldest are being dropped.");
  }
  _pending.push_back(e);
  return true;
}

std::vector<PointerEvent> Input::TakePointerEvents() {
  std::vector<PointerEvent> out(_pending.begin(), _pending.end());
  // The queue is emptied before the watcher runs, so an event injected from inside the watcher
  // waits for the next take.
  _pending.clear();
  if (_pointerWatcher)
    for (const PointerEvent& e : out) _pointerWatcher(e);
  return out;
}

bool Input::IsPointerDown(int id) const {
  return std::any_of(_down.begin(), _down.end(), [&](const Down& d) { return d.id == id; });
}

std::optional<Vec2> Input::PointerPosition(int id) const {
  for (const Down& d : _down)
    if (d.id == id) return d.position;
  return std::nullopt;
}

std::vector<int> Input::PointersDown() const {
  std::vector<int> ids;
  for (const Down& d : _down) ids.push_back(d.id);
  return ids;
}

void Input::InjectKey(Key key, bool down) {
  if (key == Key::Unknown || key == Key::Count) return;
  size_t i = Index(key);
  if (down == _keys[i]) return;  // held keys repeat on some platforms; a press is one press
  // A key that goes down and up within one poll ends with _keys false but both edges set, so
  // GetKeyDown still reports the tap.
  _keys[i] = down;
  (down ? _pressed : _released)[i] = true;
  if (_keyWatcher) _keyWatcher(key, down);
  if (!down) return;
  if (key == Key::Escape || key == Key::Back) _back.OnNext();
  if (key == Key::F11 && SDL_WasInit(SDL_INIT_VIDEO)) {
    if (SDL_Window* w = SDL_GL_GetCurrentWindow()) {
      // The desktop fullscreen flag contains the plain fullscreen bit, so this test recognises
      // both modes.
      bool full = (SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN) != 0;
      SDL_SetWindowFullscreen(w, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
  }
}

void Input::InjectQuit() {
  if (_quit) return;
  // Set before the notice goes out, so a subscriber sees QuitRequested() as true and a second
  // request is silent.
  _quit = true;
  _quitSubject.OnNext();
}

void Input::InjectResize(int width, int height) {
  ScreenSize s{std::max(width, 0), std::max(height, 0)};
  if (s == _screen) return;
  _screen = s;
  _resized.OnNext(s);
}

void Input::PollPlatform() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        InjectQuit();
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
          InjectQuit();
        } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          // The drawable is measured because the event itself gives the size in window points, not
          // pixels.
          int w = 0, h = 0;
          if (SDL_Window* win = SDL_GetWindowFromID(e.window.windowID))
            SDL_GL_GetDrawableSize(win, &w, &h);
          InjectResize(w, h);
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        if (!e.key.repeat) InjectKey(FromScancode(e.key.keysym.scancode), e.type == SDL_KEYDOWN);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        // These are mouse events SDL makes up from touches; the finger cases below already report
        // them.
        if (e.button.which == SDL_TOUCH_MOUSEID) break;
        int id = MouseId(e.button.button);
        if (id == 0) break;
        Vec2 p = ToPixels(e.button.windowID, static_cast<float>(e.button.x),
                          static_cast<float>(e.button.y), false) - _areaOrigin;
        InjectPointer({e.type == SDL_MOUSEBUTTONDOWN ? PointerKind::Down : PointerKind::Up, id, p});
        break;
      }
      case SDL_MOUSEMOTION: {
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        Vec2 p = ToPixels(e.motion.windowID, static_cast<float>(e.motion.x),
                          static_cast<float>(e.motion.y), false) - _areaOrigin;
        // The position is kept even with no button held. With left and right both held, one motion
        // queues two Move events, one for each button.
        _mouse = p;
        for (int id : {kMouseLeft, kMouseRight, kMouseMiddle})
          if (IsPointerDown(id)) InjectPointer({PointerKind::Move, id, p});
        break;
      }
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        const SDL_TouchFingerEvent& f = e.tfinger;
        auto it = std::find_if(_fingers.begin(), _fingers.end(),
                               [&](const auto& pair) { return pair.first == f.fingerId; });
        Vec2 p = ToPixels(f.windowID, f.x, f.y, true) - _areaOrigin;
        if (e.type == SDL_FINGERDOWN) {
          // A finger already known keeps its number, and a repeated touch is ignored.
          if (it != _fingers.end()) break;
          int id = 0;
          // Finds the smallest free number: with 0 and 2 in use, the new finger gets 1.
          while (std::any_of(_fingers.begin(), _fingers.end(),
                             [&](const auto& pair) { return pair.second == id; }))
            ++id;
          _fingers.emplace_back(f.fingerId, id);
          InjectPointer({PointerKind::Down, id, p});
        } else if (it != _fingers.end()) {
          // The number is copied out first because erasing the entry invalidates the iterator.
          int id = it->second;
          if (e.type == SDL_FINGERUP) _fingers.erase(it);
          InjectPointer({e.type == SDL_FINGERUP ? PointerKind::Up : PointerKind::Move, id, p});
        }
        break;
      }
      default:
        break;
    }
  }
}

}  // namespace engine::input
