/*
 * Builds keyframe curves from code or JSON, samples them and writes them back. Parse turns text
 * into JSON and hands it to FromJson, where one bad key rejects the whole curve. Evaluate finds
 * its segment by binary search, so it relies on the time order that the constructor and AddKey
 * both keep.
 */
#include "engine/tween/curve.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "engine/core/format.h"

namespace engine {

namespace {

bool Fail(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return false;
}

bool ReadFinite(const nlohmann::json& v, float& out) {
  if (!v.is_number()) return false;
  double d = v.get<double>();
  // Checked as a double before narrowing: 1e39 is finite here but has no float value, so it is
  // refused.
  if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) return false;
  out = static_cast<float>(d);
  return true;
}

bool ReadTangent(const nlohmann::json& v, float& out) {
  if (v.is_string()) {
    const std::string& s = v.get_ref<const std::string&>();
    if (s == "inf" || s == "+inf") {
      out = std::numeric_limits<float>::infinity();
      return true;
    }
    if (s == "-inf") {
      out = -std::numeric_limits<float>::infinity();
      return true;
    }
    return false;
  }
  return ReadFinite(v, out);
}

nlohmann::json WriteTangent(float t) {
  // JSON has no number for infinity, so it goes out as the text ReadTangent accepts.
  if (std::isinf(t)) return t > 0 ? "inf" : "-inf";
  return t;
}

}  // namespace

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : _keys(std::move(keys)) {
  // Stability matters for keys at the same time, which form a jump: with values 5 then 9 at time
  // 1, the curve heads for 5 and gives 9 from time 1 on.
  std::stable_sort(_keys.begin(), _keys.end(),
                   [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
  // Tangents equal to the slope make the cubic a straight line: (0, 0) to (2, 6) gives 3. Equal
  // times would divide by zero.
  float slope = t1 == t0 ? 0.0f : (v1 - v0) / (t1 - t0);
  return AnimationCurve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
  return AnimationCurve({{t0, v0, 0, 0}, {t1, v1, 0, 0}});
}

void AnimationCurve::AddKey(const Keyframe& key) {
  // Lands after existing keys of the same time, as the constructor's sort would place it.
  auto at = std::upper_bound(_keys.begin(), _keys.end(), key.time,
                             [](float t, const Keyframe& k) { return t < k.time; });
  _keys.insert(at, key);
}

float AnimationCurve::Evaluate(float time) const {
  if (_keys.empty()) return 0;
  if (!(time > _keys.front().time)) return _keys.front().value;  // NaN holds the start too
  if (time >= _keys.back().time) return _keys.back().value;
  // First key strictly after `time`; the segment runs from the key before it.
  auto next = std::upper_bound(_keys.begin(), _keys.end(), time,
                               [](float t, const Keyframe& k) { return t < k.time; });
  const Keyframe& b = *next;
  const Keyframe& a = *(next - 1);
  const float dt = b.time - a.time;
  // Tested before the blend, where an infinite tangent would give infinity or NaN.
  if (!std::isfinite(a.outTangent) || !std::isfinite(b.inTangent)) return a.value;
  const float s = (time - a.time) / dt;
  const float s2 = s * s;
  const float s3 = s2 * s;
  const float h00 = 2 * s3 - 3 * s2 + 1;
  const float h10 = s3 - 2 * s2 + s;
  const float h01 = -2 * s3 + 3 * s2;
  const float h11 = s3 - s2;
  // Tangents are per unit of time, so dt scales them to the segment. From (0, 0) to (2, 6) with
  // flat tangents, time 0.5 gives s = 0.25, h01 = 0.15625 and a result of 0.9375.
  return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

std::optional<AnimationCurve> AnimationCurve::FromJson(const nlohmann::json& json,
                                                       std::string* error) {
  if (!json.is_object()) {
    Fail(error, "curve: expected an object with \"keys\"");
    return std::nullopt;
  }
  auto it = json.find("keys");
  if (it == json.end() || !it->is_array()) {
    Fail(error, "curve: \"keys\" must be a list of [time, value, inTangent, outTangent]");
    return std::nullopt;
  }
  std::vector<Keyframe> keys;
  keys.reserve(it->size());
  // An empty list passes and gives a curve without keys.
  for (size_t i = 0; i < it->size(); ++i) {
    const nlohmann::json& k = (*it)[i];
    if (!k.is_array() || k.size() != 4) {
      Fail(error, Format("curve: key {0} must be [time, value, inTangent, outTangent]", i));
      return std::nullopt;
    }
    Keyframe key;
    if (!ReadFinite(k[0], key.time) || !ReadFinite(k[1], key.value)) {
      Fail(error, Format("curve: key {0} needs a finite time and value", i));
      return std::nullopt;
    }
    if (!ReadTangent(k[2], key.inTangent) || !ReadTangent(k[3], key.outTangent)) {
      Fail(error, Format("curve: key {0} has a tangent that is neither a number nor \"inf\"", i));
      return std::nullopt;
    }
    keys.push_back(key);
  }
  return AnimationCurve(std::move(keys));
}

std::optional<AnimationCurve> AnimationCurve::Parse(std::string_view text, std::string* error) {
  // The false turns exceptions off; bad text comes back as a discarded value instead.
  nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
  if (json.is_discarded()) {
    Fail(error, "curve: the text is not valid JSON");
    return std::nullopt;
  }
  return FromJson(json, error);
}

nlohmann::json AnimationCurve::ToJson() const {
  // Starts as an array so that a curve without keys writes [] and not null, which FromJson would
  // refuse.
  nlohmann::json keys = nlohmann::json::array();
  for (const Keyframe& k : _keys)
    keys.push_back({k.time, k.value, WriteTangent(k.inTangent), WriteTangent(k.outTangent)});
  return {{"keys", std::move(keys)}};
}

}  // namespace engine
