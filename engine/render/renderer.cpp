/*
 * Holds the engine's renderer service: once per frame it builds a draw list from the world, adds
 * the interface's list and passes both to the current back end. The back end is the null one or a
 * GL one made by MakeGlBackend, and the accessors use it without a null check, so construction and
 * Start both leave one in place. ReadPixels and the SaveScreenshot functions read back what the
 * last Render drew, so a GL back end needs a rendered frame first.
 */
#include "engine/render/renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/process_stats.h"
#include "engine/render/render_backend.h"

namespace engine::render {

namespace {

// Draws nothing: the frame's list is the whole result.
class NullBackend final : public RenderBackend {
 public:
  // Sizes are raised to at least 1, so a configured 0 by 0 gives a 1 by 1 screen and width over
  // height stays defined.
  explicit NullBackend(const RendererConfig& config)
      : _size(static_cast<float>(std::max(config.width, 1)),
              static_cast<float>(std::max(config.height, 1))) {}
  Backend Kind() const override { return Backend::Null; }
  Vec2 ScreenSize() const override { return _size; }
  void Draw(const DrawList& list, RenderStats& stats) override {
    // Starts from zero so triangles and shadow draws don't keep the counts of an earlier back end.
    stats = RenderStats();
    stats.drawCalls = static_cast<int>(list.Size());
    stats.interfaceDrawCalls = static_cast<int>(list.screen.layers.size());
  }
  bool ReadPixels(Image&, std::string* error) override {
    if (error) *error = "the null renderer draws no pixels";
    return false;
  }

 private:
  Vec2 _size;
};

}  // namespace

const char* ToString(Backend backend) {
  switch (backend) {
    case Backend::Null:
      return "null";
    case Backend::Window:
      return "window";
    case Backend::Offscreen:
      return "offscreen";
  }
  return "?";
}

Renderer::Renderer(Engine& engine) : _engine(engine) {
  _backend = std::make_unique<NullBackend>(_config);
  // Late in the LateUpdate pass, so whatever other late systems move is drawn where it ends.
  _system = engine.AddSystem(
      Phase::LateUpdate,
      [this] {
        if (_everyFrame) Render();
      },
      1000);
}

// The system's callback captures this, so it is removed before anything it uses goes away.
Renderer::~Renderer() {
  _engine.RemoveSystem(_system);
  _backend.reset();
}

// The old back end is destroyed before the new one is made, so two never exist at once. The list
// and the frame count restart too, which makes ReadPixels refuse on a GL back end until it has
// rendered.
bool Renderer::Start(const RendererConfig& config, std::string* error) {
  _backend.reset();
  _list.Clear();
  _framesRendered = 0;
  if (config.backend == Backend::Null) {
    _config = config;
    _backend = std::make_unique<NullBackend>(config);
    return true;
  }
  std::string why;
  std::unique_ptr<RenderBackend> gl = MakeGlBackend(config, &why);
  if (!gl) {
    // Only the kind changes in the fallback: the asked-for size stays, and Config() reports Null,
    // matching what really runs.
    RendererConfig fallback = config;
    fallback.backend = Backend::Null;
    _config = fallback;
    _backend = std::make_unique<NullBackend>(fallback);
    Log::Error(
        Format("[Renderer] The {0} renderer could not start: {1}", ToString(config.backend), why));
    if (error) *error = why;
    return false;
  }
  _config = config;
  _backend = std::move(gl);
  return true;
}

// Works on a copy, since Start assigns to _config; the size carries over to the null screen.
void Renderer::Stop() {
  RendererConfig config = _config;
  config.backend = Backend::Null;
  Start(config);
}

Backend Renderer::CurrentBackend() const { return _backend->Kind(); }
render::Window* Renderer::GetWindow() const { return _backend->GetWindow(); }
Vec2 Renderer::ScreenSize() const { return _backend->ScreenSize(); }
PixelRect Renderer::ScreenArea() const { return _backend->ScreenArea(); }

// With widestAspect 0.75, a 1920 by 1080 window gives a width of 810 at x = (1920 - 810) / 2 =
// 555, full height. A 540 by 960 window is below the limit and is used whole.
PixelRect GameArea(PixelSize size, float widestAspect) {
  PixelRect area{0, 0, std::max(size.width, 1), std::max(size.height, 1)};
  if (widestAspect > 0 &&
      static_cast<float>(area.width) > widestAspect * static_cast<float>(area.height)) {
    const int width = std::max(
        1, static_cast<int>(std::lround(widestAspect * static_cast<float>(area.height))));
    area.x = (area.width - width) / 2;
    area.width = width;
  }
  return area;
}

void Renderer::Render() {
  using Clock = std::chrono::steady_clock;
  const auto t0 = Clock::now();
  const double cpu0 = ThreadCpuSeconds();
  BuildDrawList(_engine, _backend->ScreenSize(), _list);
  // Copied, not moved: the interface layer refills its list in place every frame, keeping
  // the capacity, and a frame drawn twice shows the same interface twice.
  _list.screen = _interface;
  // Read before Draw, so the figure covers the build and the interface copy but none of the back
  // end's work.
  _buildCpuSeconds = ThreadCpuSeconds() - cpu0;
  const auto t1 = Clock::now();
  _backend->Draw(_list, _stats);
  _buildSeconds = std::chrono::duration<double>(t1 - t0).count();
  _backendSeconds = std::chrono::duration<double>(Clock::now() - t1).count();
  ++_framesRendered;
}

bool Renderer::ReadPixels(Image& out, std::string* error) {
  // The null back end is let through so that its own message reaches the caller, even before the
  // first frame.
  if (_framesRendered == 0 && _backend->Kind() != Backend::Null) {
    if (error) *error = "no frame has been rendered yet";
    return false;
  }
  return _backend->ReadPixels(out, error);
}

bool SaveScreenshot(Engine& engine, const std::string& path, std::string* error) {
  Image image;
  if (!engine.Service<Renderer>().ReadPixels(image, error)) return false;
  return WritePng(path, image, error);
}

bool SaveScreenshot(const std::string& path, std::string* error) {
  Engine* engine = Engine::Current();
  if (!engine) {
    if (error) *error = "no engine is running";
    return false;
  }
  return SaveScreenshot(*engine, path, error);
}

}  // namespace engine::render
