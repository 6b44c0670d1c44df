/*
 * Evaluates the surface colour formula on the CPU, for one colour at a time.
 */
#include "engine/render/material.h"

#include <algorithm>

namespace engine::render {

float Luminance(const Color& c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }

Color ShadeColor(const Material& m, const Color& ambient, const Color& light, float nDotL) {
  float d = std::max(nDotL, 0.0f);
  Color out = m.baseColor;
  if (!m.unlit) {
    out.r = m.baseColor.r * (ambient.r + light.r * d);
    out.g = m.baseColor.g * (ambient.g + light.g * d);
    out.b = m.baseColor.b * (ambient.b + light.b * d);
  }
  out.r += m.emission.r;
  out.g += m.emission.g;
  out.b += m.emission.b;
  // Runs before the clamp, so overbright light still counts: red 2.0 gives a grey of 0.598, not
  // 0.299. Alpha stays the base colour's.
  if (m.greyscale) out.r = out.g = out.b = Luminance(out);
  out.r = std::clamp(out.r, 0.0f, 1.0f);
  out.g = std::clamp(out.g, 0.0f, 1.0f);
  out.b = std::clamp(out.b, 0.0f, 1.0f);
  return out;
}

}  // namespace engine::render
