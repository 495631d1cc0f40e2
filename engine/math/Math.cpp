/*
 * Converts between Euler angles, axis and angle, look directions and quaternions, and adds small
 * scalar and text helpers. Euler and EulerAngles depend on the same rotation order, so a change to
 * one needs the same change in the other.
 */
#include "engine/math/Math.h"

#include <algorithm>
#include <cstdio>

namespace engine::math {

Quaternion Euler(float x, float y, float z) {
  Quaternion qx = glm::angleAxis(x * kDeg2Rad, Vector3(1, 0, 0));
  Quaternion qy = glm::angleAxis(y * kDeg2Rad, Vector3(0, 1, 0));
  Quaternion qz = glm::angleAxis(z * kDeg2Rad, Vector3(0, 0, 1));
  return qy * qx * qz;
}

namespace {
float Wrap360(float a) {
  // fmod keeps the sign, so -90 stays -90 and becomes 270 below. Results within 1e-4 of 360 snap
  // to 0, so a tiny negative angle doesn't read as a full turn.
  a = std::fmod(a, 360.0f);
  if (a < 0) a += 360.0f;
  if (a >= 360.0f - 1e-4f) a = 0;
  return a;
}
}  // namespace

Vector3 EulerAngles(const Quaternion& qin) {
  Quaternion q = glm::normalize(qin);
  // Rotation matrix of q = Ry * Rx * Rz; read the angles back.
  glm::mat3 m = glm::mat3_cast(q);
  // m[col][row]
  float sx = -m[2][1];
  // Rounding can push the sine just past 1, where asin gives NaN.
  sx = std::clamp(sx, -1.0f, 1.0f);
  float x = std::asin(sx);
  float y, z;
  if (std::fabs(sx) < 0.99999f) {
    // Both arguments carry the factor cos x, which is positive here and cancels; near 90 degrees
    // it vanishes, hence the other branch.
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // Gimbal lock: put everything into y.
    y = std::atan2(-m[0][2], m[0][0]);
    // Only a combination of y and z is left at the pole: Euler(90, 30, 10) reads back as (90, 20,
    // 0).
    z = 0;
  }
  return {Wrap360(x * kRad2Deg), Wrap360(y * kRad2Deg), Wrap360(z * kRad2Deg)};
}

Quaternion AngleAxis(float degrees, Vector3 axis) {
  if (glm::length(axis) < kEpsilon) return Identity();
  return glm::angleAxis(degrees * kDeg2Rad, glm::normalize(axis));
}

Quaternion LookRotation(Vector3 forward, Vector3 up) {
  if (glm::length(forward) < kEpsilon) return Identity();
  Vector3 f = glm::normalize(forward);
  Vector3 r = glm::cross(up, f);
  if (glm::length(r) < kEpsilon) r = glm::cross(Vector3(0, 0, 1) == f ? Vector3(1, 0, 0) : Vector3(0, 0, 1), f);
  r = glm::normalize(r);
  // Recomputed from f and r, so the basis is orthogonal even when up isn't perpendicular to
  // forward.
  Vector3 u = glm::cross(f, r);
  glm::mat3 m(r, u, f);
  return glm::normalize(glm::quat_cast(m));
}

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
int RoundToInt(float v) { return static_cast<int>(std::nearbyint(v)); }
bool Approximately(float a, float b) {
  // The tolerance is relative, about 0.001 at 1000, with a floor near 9.5e-7 for small values.
  return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 1.1920929e-7f * 8);
}
bool Approximately(Vector3 a, Vector3 b) { return glm::length(a - b) < kEpsilon; }

std::string ToString(Vector2 v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "(%.2f, %.2f)", v.x, v.y);
  return buf;
}
std::string ToString(Vector3 v) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f)", v.x, v.y, v.z);
  return buf;
}
std::string ToString(const Quaternion& q) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "(%.5f, %.5f, %.5f, %.5f)", q.x, q.y, q.z, q.w);
  return buf;
}

}  // namespace engine::math
