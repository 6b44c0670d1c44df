#pragma once
// What a back end does with a frame. Only the renderer and the back ends include this.
#include <memory>
#include <string>

#include "engine/render/draw_list.h"
#include "engine/render/image.h"
#include "engine/render/renderer.h"

namespace engine::render {

class RenderBackend {
 public:
  virtual ~RenderBackend() = default;
  virtual Backend Kind() const = 0;
  virtual Vec2 ScreenSize() const = 0;
  virtual PixelRect ScreenArea() const {
    const Vec2 s = ScreenSize();
    return {0, 0, static_cast<int>(s.x), static_cast<int>(s.y)};
  }
  virtual void Draw(const DrawList& list, RenderStats& stats) = 0;
  virtual bool ReadPixels(Image& out, std::string* error) = 0;
  virtual render::Window* GetWindow() { return nullptr; }
};

// GL ES 3.0 on a window or on the offscreen driver; null with a message when it cannot be
// had. Defined in gl/gl_backend.cpp.
std::unique_ptr<RenderBackend> MakeGlBackend(const RendererConfig& config, std::string* error);

}  // namespace engine::render
