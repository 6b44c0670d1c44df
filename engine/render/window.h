#pragma once
// The game's window with its GL ES 3.0 context. A window on a display is resizable and
// opens in portrait 9:16; the offscreen kind uses the platform's offscreen video driver
// (EGL, no X or Wayland) so screenshots can be taken on a machine without a display.
// Only the engine's render and input layers see the platform behind it.
#include <memory>
#include <string>

namespace engine::render {

struct WindowConfig {
  std::string title = "Dusk";
  int width = 540;  // portrait 9:16
  int height = 960;
  bool offscreen = false;
  bool fullscreen = false;
  bool vsync = true;
};

struct PixelSize {
  int width = 0;
  int height = 0;
  bool operator==(const PixelSize&) const = default;
};

class Window {
 public:
  Window();
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // False with a message (why, and what to do) when no window or no GL ES 3.0 context can
  // be had. Nothing is left open then.
  bool Open(const WindowConfig& config, std::string* error = nullptr);
  void Close();
  bool IsOpen() const;
  bool IsOffscreen() const;

  // In pixels of the drawable surface (larger than the window's size on dense screens).
  PixelSize DrawableSize() const;
  PixelSize Size() const;
  bool IsFullscreen() const;
  void SetFullscreen(bool on);
  void ToggleFullscreen() { SetFullscreen(!IsFullscreen()); }
  void SetTitle(const std::string& title);

  void SwapBuffers();
  // Makes this window's GL context the one GL calls go to (there may be more than one).
  void MakeCurrent();
  // The GL function of that name from the context's driver; null when there is none.
  void* GetProcAddress(const char* name) const;
  // The GL version string of the context, for logs.
  const std::string& GlVersion() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> _impl;
};

}  // namespace engine::render
