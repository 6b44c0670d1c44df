#pragma once
// Authored easing curves as serialised fields: {"keys": [[time, value, inTangent,
// outTangent], ...]}, the curve's own JSON form.
#include <string>

#include <nlohmann/json.hpp>

#include "engine/resources/archive.h"
#include "engine/tween/curve.h"

namespace engine {

template <>
struct FieldCodec<AnimationCurve> {
  static bool Read(const nlohmann::json& v, AnimationCurve& out, std::string& error) {
    std::optional<AnimationCurve> curve = AnimationCurve::FromJson(v, &error);
    if (!curve) return false;
    out = std::move(*curve);
    return true;
  }
  static nlohmann::json Write(const AnimationCurve& value) { return value.ToJson(); }
};

}  // namespace engine
