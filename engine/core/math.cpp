/*
 * Converts between quaternions and Euler angles in degrees, and builds rotations from an axis or a
 * view direction. Both Euler functions rely on the same Y * X * Z order, so changing one means
 * changing the other.
 */
#include "engine/core/math.h"

namespace engine {

Quat QuatFromEuler(const Vec3& d) {
  Quat qy = glm::angleAxis(d.y * kDeg2Rad, kUp);
  Quat qx = glm::angleAxis(d.x * kDeg2Rad, kRight);
  Quat qz = glm::angleAxis(d.z * kDeg2Rad, kForward);
  return glm::normalize(qy * qx * qz);
}

static float WrapDegrees(float a) {
  a = std::fmod(a, 360.0f);
  if (a < 0) a += 360.0f;
  // In float, -0.00001 + 360 rounds to 360, which this turns into 0.
  if (a >= 360.0f - 1e-4f) a = 0;
  return a;
}

Vec3 EulerFromQuat(const Quat& qIn) {
  // Inverse of Y * X * Z: read the rotation matrix columns.
  Quat q = glm::normalize(qIn);
  glm::mat3 m = glm::mat3_cast(q);
  // m[col][row]
  float sx = -m[2][1];
  // Rounding can push the value just past 1, where asin gives NaN.
  sx = std::clamp(sx, -1.0f, 1.0f);
  float x = std::asin(sx);
  float y, z;
  if (std::fabs(sx) < 0.99999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // Gimbal lock: put all the remaining turn into yaw.
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0;
  }
  return {WrapDegrees(x * kRad2Deg), WrapDegrees(y * kRad2Deg), WrapDegrees(z * kRad2Deg)};
}

Quat QuatAngleAxis(float degrees, const Vec3& axis) {
  return glm::angleAxis(degrees * kDeg2Rad, glm::normalize(axis));
}

Quat QuatLookRotation(const Vec3& forward, const Vec3& up) {
  if (glm::length(forward) < 1e-6f) return QuatIdentity();
  Vec3 f = glm::normalize(forward);
  Vec3 r = glm::cross(up, f);
  // With up parallel to forward the cross product vanishes, so another reference is tried: forward
  // and up both (0, 1, 0) give right (1, 0, 0).
  if (glm::length(r) < 1e-6f) r = glm::cross(Vec3(0, 0, -1), f);
  if (glm::length(r) < 1e-6f) r = kRight;
  r = glm::normalize(r);
  Vec3 u = glm::cross(f, r);
  glm::mat3 m(r, u, f);
  return glm::normalize(glm::quat_cast(m));
}

}  // namespace engine
