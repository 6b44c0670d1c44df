#pragma once
// The renderer service. Every frame, after the components' LateUpdate, it collects what the
// main camera sees (draw_list.h) and hands it to its back end:
//   Null       no GPU at all: keeps the draw list and draws nothing (headless runs, tests);
//   Window     GL ES 3.0 on a window of the display, presented every frame;
//   Offscreen  GL ES 3.0 on the platform's offscreen driver, for screenshots without X.
// The null back end is what a new renderer has. A back end that cannot start leaves the
// renderer on the null one and says why.
//
//   auto& renderer = engine.Service<render::Renderer>();
//   renderer.Start({.backend = render::Backend::Offscreen, .width = 540, .height = 960});
//   engine.RunFrames(10);
//   render::SaveScreenshot("shot.png");
#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "engine/render/draw_list.h"
#include "engine/render/image.h"
#include "engine/render/window.h"

namespace engine::render {

enum class Backend { Null, Window, Offscreen };

const char* ToString(Backend backend);

// A part of a screen in pixels, from its bottom left.
struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const PixelRect&) const = default;
};

// The game's part of a window of `size`: all of it, unless the window is wider than
// `widestAspect` (width over height; 0 for no limit); then the widest part that is not,
// centred, with black bars at the sides. A portrait game in a landscape window (a desktop
// in full screen) keeps its proportions instead of stretching its interface across.
PixelRect GameArea(PixelSize size, float widestAspect);

struct RendererConfig {
  Backend backend = Backend::Null;
  // The window's size, the offscreen picture's size, or the screen the null one pretends.
  int width = 540;
  int height = 960;
  // On a window, the widest the game's area gets (see GameArea); 3:4, a tablet held upright.
  float widestAspect = 0.75f;
  std::string title = "Dusk";
  bool fullscreen = false;
  bool vsync = true;
  int msaaSamples = 4;  // 0 or 1: none
  int shadowMapSize = 2048;
};

struct RenderStats {
  int drawCalls = 0;
  int interfaceDrawCalls = 0;  // of drawCalls
  int triangles = 0;
  int shadowDrawCalls = 0;
};

class RenderBackend;

class Renderer final : public EngineService {
 public:
  explicit Renderer(Engine& engine);
  ~Renderer() override;

  // Switches to the back end of `config`; the previous one is closed first.
  bool Start(const RendererConfig& config, std::string* error = nullptr);
  // Back to the null back end.
  void Stop();
  Backend CurrentBackend() const;
  const RendererConfig& Config() const { return _config; }
  // The window of the Window and Offscreen back ends, else null.
  render::Window* GetWindow() const;

  // The pixel size drawn into; the size of the picture a screenshot gets.
  Vec2 ScreenSize() const;
  // Where the game's area (of ScreenSize) lies in the window's pixels; all of the picture on
  // the offscreen and null back ends.
  PixelRect ScreenArea() const;

  // Whether the engine's LateUpdate draws a frame every frame (on by default). Tools that
  // only want one picture at the end turn it off and call Render themselves.
  void SetRenderEveryFrame(bool on) { _everyFrame = on; }
  bool RendersEveryFrame() const { return _everyFrame; }
  // Builds and draws one frame now (and presents it on a window).
  void Render();
  // The interface to draw with the next frame. The interface layer refills it every frame;
  // whatever is left in it is drawn again.
  ScreenDrawList& Interface() { return _interface; }
  // The work of the last rendered frame (its interface in LastFrame().screen).
  const DrawList& LastFrame() const { return _list; }
  const RenderStats& LastStats() const { return _stats; }
  // Wall-clock seconds the last frame spent in the back end (GL calls and the driver behind
  // them, nothing for the null one) and in building its draw list.
  double LastBackendSeconds() const { return _backendSeconds; }
  double LastBuildSeconds() const { return _buildSeconds; }
  // The processor time this thread spent building it: the wall-clock figure less whatever
  // else the system ran meanwhile (a software driver's threads finishing on the same core).
  double LastBuildCpuSeconds() const { return _buildCpuSeconds; }
  int64_t FramesRendered() const { return _framesRendered; }

  // The last rendered frame's pixels. False with a message on the null back end or before
  // any frame was drawn.
  bool ReadPixels(Image& out, std::string* error = nullptr);

 private:
  Engine& _engine;
  RendererConfig _config;
  std::unique_ptr<RenderBackend> _backend;
  int _system = 0;
  bool _everyFrame = true;
  DrawList _list;
  ScreenDrawList _interface;
  RenderStats _stats;
  int64_t _framesRendered = 0;
  double _backendSeconds = 0;
  double _buildSeconds = 0;
  double _buildCpuSeconds = 0;
};

// Writes the current engine's last rendered frame to a PNG. False with a message when there
// is no picture (null back end, nothing drawn yet) or the file cannot be written.
bool SaveScreenshot(const std::string& path, std::string* error = nullptr);
bool SaveScreenshot(Engine& engine, const std::string& path, std::string* error = nullptr);

}  // namespace engine::render
