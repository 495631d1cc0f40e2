/*
 * Finds where rays meet planes, moves boxes through matrices and culls boxes against a view
 * frustum. The frustum planes come from one matrix, either in a new vector or in the caller's
 * array, and go on to the box test, which relies on their normals pointing inwards. Nothing is
 * kept between calls.
 */
#include "engine/math/Geometry.h"

#include <cmath>

namespace engine {

bool Plane::Raycast(const Ray& ray, float& enter) const {
  const Vector3 dir = glm::normalize(ray.direction);
  const float along = glm::dot(dir, normal);
  // With the plane y = 0, origin (0, 5, 0) and direction (0, -2, 0), toPlane is -5 and along is
  // -1, so enter is 5. An origin on the plane gives 0, which counts as a miss.
  const float toPlane = -glm::dot(ray.origin, normal) - distance;
  if (std::fabs(along) < math::kEpsilon) {
    enter = 0;
    return false;
  }
  enter = toPlane / along;
  return enter > 0;
}

Bounds TransformBounds(const Matrix4x4& m, const Bounds& local) {
  // The box of the eight transformed corners, from the centre and the absolute matrix.
  const Vector3 c = Vector3(m * Vector4(local.center, 1.0f));
  // Each world extent sums what all three local axes add to it: a unit-extent cube turned 45
  // degrees about Y reaches 0.707 + 0.707 = 1.414 along X.
  Vector3 e{0, 0, 0};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) e[row] += std::fabs(m[col][row]) * local.extents[col];
  }
  return {c, e};
}

std::vector<Plane> GeometryUtility::CalculateFrustumPlanes(const Matrix4x4& worldToProjection) {
  std::vector<Plane> planes(6);
  ExtractPlanes(std::span<Plane, 6>(planes.data(), 6), worldToProjection);
  return planes;
}

void GeometryUtility::ExtractPlanes(std::span<Plane, 6> planes, const Matrix4x4& m) {
  // Rows of the matrix (glm is column-major: m[col][row]).
  auto row = [&m](int r) { return Vector4(m[0][r], m[1][r], m[2][r], m[3][r]); };
  const Vector4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
  const Vector4 eq[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
  for (int i = 0; i < 6; ++i) {
    const Vector3 n(eq[i]);
    const float len = glm::length(n);
    // Dividing w by the same length keeps the plane in place and makes GetDistanceToPoint a true
    // distance.
    planes[i] = len > 0 ? Plane(n / len, eq[i].w / len) : Plane(n, eq[i].w);
  }
}

bool GeometryUtility::TestPlanesAABB(std::span<const Plane> planes, const Bounds& b) {
  for (const Plane& p : planes) {
    // The box corner farthest along the normal; when even it is outside, the whole box is.
    const Vector3 n = p.normal;
    const float reach = std::fabs(n.x) * b.extents.x + std::fabs(n.y) * b.extents.y + std::fabs(n.z) * b.extents.z;
    if (p.GetDistanceToPoint(b.center) + reach < 0) return false;
  }
  return true;
}

GeometryUtility::AnyRoutine GeometryUtility::FindInternalRoutine(std::string_view name) {
  if (name == "Internal_ExtractPlanes") {
    // The typed local makes the compiler check the signature before the cast drops it; callers
    // must cast back to PlanesRoutine before calling.
    PlanesRoutine routine = &GeometryUtility::ExtractPlanes;
    return reinterpret_cast<AnyRoutine>(routine);
  }
  return nullptr;
}

}  // namespace engine
