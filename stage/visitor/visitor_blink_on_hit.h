#pragma once
// A hurt visitor flashes: the emission of its materials blends to the blink colour and back
// along an authored curve. Every loss of hit points starts the flash over; gaining points
// (a copy taking its original's points, a reset) does not flash.
#include <cstddef>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/render/material.h"
#include "engine/routine/routine_runner.h"
#include "engine/rx/rx.h"
#include "engine/tween/curve.h"

namespace engine {
class Archive;
namespace render {
class MeshRenderer;
}
}  // namespace engine

namespace dusk {

class VisitorHP;

class VisitorBlinkOnHit final : public engine::Component {
 public:
  // Sets up the materials and starts watching the hit points. Done by itself at Start; a
  // visitor assembled in code may call it earlier.
  void SetUp();
  bool IsBlinking() const { return _blink.IsRunning(); }
  const engine::Color& BlinkEmissionColor() const { return _blinkEmissionColor; }

  void Start() override { SetUp(); }
  void OnDestroy() override { _watch.Dispose(); }
  void Serialize(engine::Archive& ar);

  // Encoding of a linear light value for display, as the blink colour is authored.
  static float LinearToGammaSpace(float value);

 private:
  struct BlinkingMaterial {
    engine::Handle<engine::render::MeshRenderer> renderer;
    size_t slot = 0;                   // 0 the main material, k the extra material k - 1
    engine::render::Material surface;  // as set up, to notice a material swapped in later
    engine::Color emission;            // the emission to blink from
  };

  void StartBlink();
  engine::Routine Blink();
  void Apply(float amount);

  engine::Handle<VisitorHP> hp;
  engine::Color blinkColor{1, 1, 1, 1};
  std::vector<engine::Handle<engine::render::MeshRenderer>> renderers;
  float blinkTime = 0.15f;
  engine::AnimationCurve blinkCurve = engine::AnimationCurve::Linear(0, 1, 1, 0);

  std::vector<BlinkingMaterial> _blinkingMaterials;
  engine::Color _blinkEmissionColor{1, 1, 1, 1};
  engine::RoutineHandle _blink;
  engine::rx::Disposable _watch;
  bool _setUp = false;
};

}  // namespace dusk
