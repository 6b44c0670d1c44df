#pragma once
// Authored curves: keyframes joined by cubic Hermite segments, as a curve editor draws them.
// Before the first key and after the last the curve holds the end values. A key whose
// tangent is infinite makes the segment a step: it holds the earlier key's value.
//
// Authored form: {"keys": [[time, value, inTangent, outTangent], ...]}; a tangent may also be
// the text "inf" or "-inf" for a stepped key.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace engine {

struct Keyframe {
  float time = 0;
  float value = 0;
  float inTangent = 0;
  float outTangent = 0;
  bool operator==(const Keyframe&) const = default;
};

class AnimationCurve {
 public:
  AnimationCurve() = default;
  // Keys may come in any order; they are kept sorted by time (equal times keep their order).
  explicit AnimationCurve(std::vector<Keyframe> keys);

  // A straight line from (t0, v0) to (t1, v1).
  static AnimationCurve Linear(float t0 = 0, float v0 = 0, float t1 = 1, float v1 = 1);
  // Flat at both ends: starts and stops slowly.
  static AnimationCurve EaseInOut(float t0 = 0, float v0 = 0, float t1 = 1, float v1 = 1);

  // Nothing on malformed content; `error` (if given) says what was wrong.
  static std::optional<AnimationCurve> FromJson(const nlohmann::json& json,
                                                std::string* error = nullptr);
  static std::optional<AnimationCurve> Parse(std::string_view text, std::string* error = nullptr);
  nlohmann::json ToJson() const;

  // 0 for a curve without keys.
  float Evaluate(float time) const;

  void AddKey(const Keyframe& key);
  const std::vector<Keyframe>& Keys() const { return _keys; }
  bool Empty() const { return _keys.empty(); }
  float StartTime() const { return _keys.empty() ? 0.0f : _keys.front().time; }
  float EndTime() const { return _keys.empty() ? 0.0f : _keys.back().time; }

  bool operator==(const AnimationCurve&) const = default;

 private:
  std::vector<Keyframe> _keys;
};

}  // namespace engine
