/*
 * Blends the emission of the listed materials toward a blink colour for a short time after each
 * drop in hit points. SetUp records every material slot with its emission, then subscribes to the
 * hit points; a drop leads through StartBlink to the Blink routine, which has Apply write the
 * blend once per frame. The records are the shared state, so they must exist before a blink can
 * show.
 */
#include "stage/visitor/visitor_blink_on_hit.h"

#include <cmath>

#include "engine/core/engine.h"
#include "engine/render/components.h"
#include "engine/resources/archive.h"
#include "stage/environment/curve_field.h"
#include "stage/visitor/visitor_hp.h"

namespace dusk {

namespace {
engine::render::Material* SlotOf(engine::render::MeshRenderer& r, size_t slot) {
  if (slot == 0) return &r.material;
  // Null past the end, since the renderer may hold fewer extras than when the slot was recorded:
  // with two extras, slot 2 is the second and slot 3 gives null.
  return slot <= r.extraMaterials.size() ? &r.extraMaterials[slot - 1] : nullptr;
}

// The same surface whatever its emission: what the blink itself changes.
bool SameSurface(engine::render::Material a, const engine::render::Material& b) {
  // `a` is a copy, so levelling its emission leaves the renderer's material untouched.
  a.emission = b.emission;
  return a == b;
}
}  // namespace

void VisitorBlinkOnHit::Serialize(engine::Archive& ar) {
  ar.Field("hp", hp);
  ar.Field("blinkColor", blinkColor);
  ar.Field("renderers", renderers);
  ar.Field("blinkTime", blinkTime);
  ar.Field("blinkCurve", blinkCurve);
}

float VisitorBlinkOnHit::LinearToGammaSpace(float value) {
  if (value <= 0.0031308f) return 12.92f * value;
  return 1.055f * std::pow(value, 1.0f / 2.4f) - 0.055f;
}

void VisitorBlinkOnHit::SetUp() {
  // A second call would list every material twice. The first one counts even if it finds no hit
  // points, so they must be in place by then.
  if (_setUp) return;
  _setUp = true;
  const float gain = LinearToGammaSpace(1.0f);
  _blinkEmissionColor = {blinkColor.r * gain, blinkColor.g * gain, blinkColor.b * gain,
                         blinkColor.a * gain};
  for (const auto& h : renderers) {
    engine::render::MeshRenderer* r = h.Get();
    if (!r) continue;
    // Runs up to and including the count because slot 0 is the main material: two extras make
    // slots 0, 1 and 2.
    for (size_t slot = 0; slot <= r->extraMaterials.size(); ++slot) {
      const engine::render::Material& m = *SlotOf(*r, slot);
      _blinkingMaterials.push_back({h, slot, m, m.emission});
    }
  }
  if (!hp)
    if (auto* own = gameObject().GetComponent<VisitorHP>()) hp = own->HandleAs<VisitorHP>();
  VisitorHP* points = hp.Get();
  if (!points) return;
  _watch = points->CurrentHP().Pairwise().Subscribe([this](const auto& pair) {
    if (pair.current < pair.previous) StartBlink();
  });
}

void VisitorBlinkOnHit::StartBlink() {
  // Stopped before the activity check, so a hit on an inactive object still ends the running
  // blink.
  _blink.Stop();
  if (!gameObject().ActiveInHierarchy()) return;
  _blink = engine::StartRoutine(*this, Blink());
}

engine::Routine VisitorBlinkOnHit::Blink() {
  engine::Engine& engine = gameObject().GetEngine();
  float t = 0;
  for (;;) {
    t += engine.Time().deltaTime;
    if (!(t <= blinkTime)) break;
    // The curve is read over 0 to 1 whatever the blink time: 0.06 s into 0.15 s reads it at 0.4.
    Apply(blinkCurve.Evaluate(t / blinkTime));
    co_await engine::NextFrame();
  }
}

void VisitorBlinkOnHit::Apply(float amount) {
  for (const BlinkingMaterial& b : _blinkingMaterials) {
    engine::render::MeshRenderer* r = b.renderer.Get();
    if (!r) continue;
    engine::render::Material* m = SlotOf(*r, b.slot);
    // A material swapped in since (the dead look) is not the one this blink set out on.
    if (!m || !SameSurface(*m, b.surface)) continue;
    // Blends from the recorded emission, not the current one, so a blink restarted halfway does
    // not build on the last.
    m->emission = engine::LerpColor(b.emission, _blinkEmissionColor, amount);
  }
}

}  // namespace dusk
