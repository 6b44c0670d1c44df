#pragma once
// How a surface looks. Materials are values: a renderer holds its own copy, so changing one
// object's colour never changes another's. The lit shader computes
//   colour = base * texture * (ambient + light * max(0, n . l) * shadow) + emission
// (unlit surfaces skip the bracket), then greyscale turns the result into its luminance.
#include <string>

#include "engine/core/math.h"
#include "engine/resources/archive.h"

namespace engine::render {

struct Material {
  Color baseColor{1, 1, 1, 1};
  // Light the surface gives off by itself; alpha is ignored.
  Color emission{0, 0, 0, 1};
  // Resource path of an image (PNG, JPEG...); empty for none.
  std::string texture;
  // Texture coordinates are read as uv * textureScale + textureOffset, so a belt can scroll
  // its picture and a long surface can repeat it.
  Vec2 textureScale{1, 1};
  Vec2 textureOffset{0, 0};
  // Blended by baseColor.a (times the texture's alpha) and drawn after all opaque work.
  bool transparent = false;
  // The picture in shades of grey, as locked cards show their monsters.
  bool greyscale = false;
  // Ignores the light: the base colour as it is, for signs and effects.
  bool unlit = false;

  bool operator==(const Material&) const = default;

  void Serialize(Archive& ar) {
    ar.Field("baseColor", baseColor);
    ar.Field("emission", emission);
    ar.Field("texture", texture);
    ar.Field("textureScale", textureScale);
    ar.Field("textureOffset", textureOffset);
    ar.Field("transparent", transparent);
    ar.Field("greyscale", greyscale);
    ar.Field("unlit", unlit);
  }
};

// The colour a surface of `m` shows, untextured and unshadowed, under `light` (colour times
// intensity) arriving at `nDotL` and `ambient`: the formula above, summed as the shader
// sums it, so tests and tools know what to expect on screen.
Color ShadeColor(const Material& m, const Color& ambient, const Color& light, float nDotL);
// Luminance weights of the greyscale conversion (Rec. 601).
float Luminance(const Color& c);

}  // namespace engine::render
