#pragma once
// What there is to draw: every render component adds itself here while it is enabled on an
// active object, so a frame walks short lists instead of every object of every scene. Lists
// keep the order in which their members were enabled, which makes ties in sorting and in
// picking the main camera come out the same on every run.
#include <algorithm>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/random.h"
#include "engine/render/camera.h"

namespace engine::render {

class Camera;
class CameraBrain;
class Light;
class MeshRenderer;
class ParticleSystem;
class RenderSettings;
class SpriteRenderer;
class TextMesh;
class VirtualCamera;

template <class T>
class EnabledList {
 public:
  void Add(T* item) {
    if (std::find(_items.begin(), _items.end(), item) == _items.end()) _items.push_back(item);
  }
  void Remove(T* item) {
    auto it = std::find(_items.begin(), _items.end(), item);
    if (it != _items.end()) _items.erase(it);
  }
  const std::vector<T*>& Items() const { return _items; }
  size_t Size() const { return _items.size(); }

 private:
  std::vector<T*> _items;
};

class RenderWorld final : public EngineService {
 public:
  explicit RenderWorld(Engine&) {}
  static RenderWorld& Of(Engine& engine) { return engine.Service<RenderWorld>(); }

  EnabledList<MeshRenderer> meshes;
  EnabledList<SpriteRenderer> sprites;
  EnabledList<ParticleSystem> particles;
  EnabledList<TextMesh> texts;
  EnabledList<Light> lights;
  EnabledList<RenderSettings> settings;
  EnabledList<Camera> cameras;
  EnabledList<VirtualCamera> virtualCameras;
  // Camera shakes still running (CameraImpulseSource).
  std::vector<CameraImpulse> impulses;

  // Seeds for effects that have none of their own. Kept apart from the shared generator so
  // that adding a spark to a scene never changes which card the player is dealt.
  RandomGenerator effectsRandom{0xD05CEFFEC7ull};
};

}  // namespace engine::render
