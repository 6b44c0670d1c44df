#pragma once
// A multiplier gate on a visitor path: every visitor that runs through it is joined by
// copies of itself that run beside it, a step or more to either side, and the copies join
// the wave. A copy never multiplies again at the gate that made it (it is born inside it).
#include <cstdint>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/physics/collider.h"
#include "engine/resources/archive.h"

namespace engine::render {
class TextMesh;
}

namespace dusk {

class Visitor;
class WaveManager;

class VisitorMultiplier final : public engine::Component, public engine::ITriggerListener {
 public:
  // From the house's composition root at scene start. Without it the copies still run, but
  // no wave counts them.
  void SetWaveManager(WaveManager* waveManager);

  int Multiplier() const { return multiplier; }
  // The gate's own copies and their split children, alive or not.
  bool HasMultiplied(const Visitor& visitor) const;

  // The sideways offset of copy number `copyIndex`: right 1, left 1, right 2, left 2,
  // right 3, then the same again.
  static engine::Vec3 CopyOffset(int copyIndex);

  // Makes the copies of `visitor` as if it had just entered the gate; false when the gate
  // lets it through unchanged (dead, or one of its own copies).
  bool Multiply(Visitor& visitor);

  void Awake() override;
  void OnTriggerEnter(engine::Collider& other) override;

  void Serialize(engine::Archive& ar);

 private:
  Visitor* MakeCopy(Visitor& original, int copyIndex);
  void Remember(Visitor& copy);

  int32_t multiplier = 3;
  engine::Handle<engine::render::TextMesh> multiplyText;
  int32_t multiplyFXId = 0;

  engine::Handle<WaveManager> _waveManager;
  bool _hasWaveManager = false;
  bool _warnedNoWaveManager = false;
  std::vector<engine::Handle<Visitor>> _multiplied;
};

}  // namespace dusk
