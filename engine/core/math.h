#pragma once
// Vector types and the few conversions the game needs. Rotations are quaternions; angles
// given to or read from the engine are Euler degrees applied Z, then X, then Y (roll,
// pitch, yaw), with +Z forward, +Y up and +X right.
#define GLM_FORCE_XYZW_ONLY
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
  bool operator==(const Color&) const = default;
};

inline constexpr Vec3 kForward{0, 0, 1};
inline constexpr Vec3 kUp{0, 1, 0};
inline constexpr Vec3 kRight{1, 0, 0};
inline constexpr float kDeg2Rad = 3.14159265358979f / 180.0f;
inline constexpr float kRad2Deg = 180.0f / 3.14159265358979f;

inline Quat QuatIdentity() { return Quat(1, 0, 0, 0); }
Quat QuatFromEuler(const Vec3& degrees);
Vec3 EulerFromQuat(const Quat& q);  // degrees, each in [0, 360)
Quat QuatAngleAxis(float degrees, const Vec3& axis);
Quat QuatLookRotation(const Vec3& forward, const Vec3& up = kUp);

inline float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
inline float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
inline float InverseLerp(float a, float b, float v) {
  return a == b ? 0.0f : Clamp01((v - a) / (b - a));
}
inline bool Approximately(float a, float b) {
  return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 1e-6f);
}
inline Color LerpColor(const Color& a, const Color& b, float t) {
  return {LerpUnclamped(a.r, b.r, t), LerpUnclamped(a.g, b.g, t), LerpUnclamped(a.b, b.b, t),
          LerpUnclamped(a.a, b.a, t)};
}

}  // namespace engine
