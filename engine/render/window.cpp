/*
 * Wraps an SDL window and its GL ES context, on a display or on SDL's offscreen driver. Open goes
 * step by step through driver choice, video start, window, context and version check, and any
 * failure runs Close, which undoes just the steps that were reached. The other methods check for a
 * window before touching it, so most of them do nothing or return zeros while it is closed.
 */
#include "engine/render/window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>

#include "engine/core/format.h"
#include "engine/core/log.h"

namespace engine::render {

namespace {
constexpr unsigned kGlVersion = 0x1F02;  // GL_VERSION, without pulling GL headers in here
}

struct Window::Impl {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  bool videoInit = false;
  bool offscreen = false;
  std::string glVersion;
};

Window::Window() : _impl(std::make_unique<Impl>()) {}
Window::~Window() { Close(); }

bool Window::Open(const WindowConfig& config, std::string* error) {
  Close();
  // The caller's message is already built when this runs, so SDL's error text and the version
  // string are in it before Close can change them.
  auto fail = [&](std::string message) {
    if (error) *error = std::move(message);
    Close();
    return false;
  };

  if (config.offscreen) {
    // The offscreen driver renders through EGL on its own; it needs no display server.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
  } else {
    // Drops an offscreen choice left by an earlier attempt, which would otherwise keep this window
    // off the display.
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    // Copied at once because later SDL calls may replace the error text. The hint is reset here
    // since Close does so only after video has started.
    std::string why = SDL_GetError();
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (config.offscreen) return fail(Format("no offscreen video driver ({0})", why));
    return fail(
        Format("no display to open a window on ({0}); run with --headless, or take a "
               "--screenshot offscreen",
               why));
  }
  // From here on Close has a video start to balance.
  _impl->videoInit = true;
  _impl->offscreen = config.offscreen;
  if (!config.offscreen) {
    // Without a display the platform may settle for a driver that shows nothing; a window
    // there would run the game unseen, which is not what was asked for.
    const char* driver = SDL_GetCurrentVideoDriver();
    // SDL returns null when no driver is active, and a std::string must not be built from null.
    std::string name = driver ? driver : "";
    if (name == "offscreen" || name == "dummy" || name == "evdev") {
      return fail(
          Format("no display to open a window on (only the \"{0}\" video driver is "
                 "available); run with --headless, or take a --screenshot offscreen",
                 name));
    }
  }

  // SDL applies these attributes when it creates the window and the context, so they are set
  // before both; the reset clears values left by other windows.
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

  int width = std::max(config.width, 1);
  int height = std::max(config.height, 1);
  Uint32 flags = SDL_WINDOW_OPENGL;
  if (config.offscreen) {
    flags |= SDL_WINDOW_HIDDEN;
  } else {
    flags |= SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (config.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // A portrait window taller than the desktop would open with its bottom cut off: shrink it,
    // keeping its shape.
    SDL_Rect usable;
    // Leaves a tenth of the usable height for the title bar and borders. On 800 usable rows, a 540
    // by 960 window gets height 720 and width 540 * 720 / 960 = 405.
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 0 && height > usable.h * 9 / 10) {
      int fitted = usable.h * 9 / 10;
      width = std::max(1, width * fitted / height);
      height = fitted;
    }
  }
  _impl->window = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                   SDL_WINDOWPOS_CENTERED, width, height, flags);
  if (!_impl->window) return fail(Format("the window could not be made ({0})", SDL_GetError()));
  _impl->context = SDL_GL_CreateContext(_impl->window);
  if (!_impl->context)
    return fail(Format("no GL ES 3.0 context could be made ({0})", SDL_GetError()));
  if (SDL_GL_MakeCurrent(_impl->window, _impl->context) != 0)
    return fail(Format("the GL context could not be made current ({0})", SDL_GetError()));
  // The swap interval applies to the current context, so this follows MakeCurrent. A refusal is
  // only logged: the window works without vertical sync.
  if (!config.offscreen && SDL_GL_SetSwapInterval(config.vsync ? 1 : 0) != 0 && config.vsync) {
    Log::Info("[Window] The display does not wait for vertical sync; frames are paced by time.");
  }

  using GetString = const unsigned char* (*)(unsigned);
  // A missing function or a null result becomes an empty string, which the check below turns into
  // a failure.
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* version = getString ? getString(kGlVersion) : nullptr;
  _impl->glVersion = version ? reinterpret_cast<const char*>(version) : "";
  // "OpenGL ES 3.2 Mesa ..." and the like; anything below 3 lacks what the shaders use.
  const char* prefix = "OpenGL ES ";
  // The length is tested before the character after the prefix is read. "OpenGL ES 2.0" stops at
  // '2', and a desktop GL string fails on the prefix.
  if (_impl->glVersion.rfind(prefix, 0) != 0 || _impl->glVersion.size() <= std::strlen(prefix) ||
      _impl->glVersion[std::strlen(prefix)] < '3') {
    return fail(Format("the driver offers \"{0}\", not GL ES 3.0 or later", _impl->glVersion));
  }
  return true;
}

// Goes in reverse order of creation: context, window, then video. Each part is cleared once
// released, so a second call does nothing. SDL counts subsystem starts, so videoInit keeps this to
// one quit per successful start.
void Window::Close() {
  if (_impl->context) SDL_GL_DeleteContext(_impl->context);
  _impl->context = nullptr;
  if (_impl->window) SDL_DestroyWindow(_impl->window);
  _impl->window = nullptr;
  if (_impl->videoInit) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (_impl->offscreen) SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  }
  _impl->videoInit = false;
  _impl->glVersion.clear();
}

bool Window::IsOpen() const { return _impl->window && _impl->context; }
bool Window::IsOffscreen() const { return _impl->offscreen; }

// Stays 0 by 0 without a window, so callers that divide by it must check.
PixelSize Window::DrawableSize() const {
  PixelSize s;
  if (_impl->window) SDL_GL_GetDrawableSize(_impl->window, &s.width, &s.height);
  return s;
}

PixelSize Window::Size() const {
  PixelSize s;
  if (_impl->window) SDL_GetWindowSize(_impl->window, &s.width, &s.height);
  return s;
}

bool Window::IsFullscreen() const {
  // SDL's desktop fullscreen flag contains this bit, so the mode set by Open and SetFullscreen is
  // recognised.
  return _impl->window && (SDL_GetWindowFlags(_impl->window) & SDL_WINDOW_FULLSCREEN) != 0;
}

void Window::SetFullscreen(bool on) {
  if (_impl->window && !_impl->offscreen)
    SDL_SetWindowFullscreen(_impl->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void Window::SetTitle(const std::string& title) {
  if (_impl->window) SDL_SetWindowTitle(_impl->window, title.c_str());
}

void Window::SwapBuffers() {
  // An offscreen window has no display to present to, so the swap is skipped.
  if (_impl->window && !_impl->offscreen) SDL_GL_SwapWindow(_impl->window);
}

void Window::MakeCurrent() {
  // Asks SDL first, so calling this every frame costs no context switch when the context is
  // already current.
  if (_impl->window && _impl->context && SDL_GL_GetCurrentContext() != _impl->context)
    SDL_GL_MakeCurrent(_impl->window, _impl->context);
}

void* Window::GetProcAddress(const char* name) const { return SDL_GL_GetProcAddress(name); }

const std::string& Window::GlVersion() const { return _impl->glVersion; }

}  // namespace engine::render
