#pragma once
// Rays, boxes, planes and the frustum tests of cameras and culling.
#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "engine/math/Math.h"

namespace engine {

struct Ray {
  Vector3 origin{0, 0, 0};
  Vector3 direction{0, 0, 1};  // normalised by the ray casts
  Vector3 GetPoint(float distance) const { return origin + glm::normalize(direction) * distance; }
};

// An axis-aligned box in world space.
struct Bounds {
  Vector3 center{0, 0, 0};
  Vector3 extents{0, 0, 0};  // half the size
  static Bounds FromMinMax(Vector3 lo, Vector3 hi) { return {(lo + hi) * 0.5f, (hi - lo) * 0.5f}; }
  Vector3 size() const { return extents * 2.0f; }
  Vector3 min() const { return center - extents; }
  Vector3 max() const { return center + extents; }
  // The point of the box nearest to p: p itself when it is inside.
  Vector3 ClosestPoint(Vector3 p) const { return glm::clamp(p, min(), max()); }
  bool Contains(Vector3 p) const { return ClosestPoint(p) == p; }
  float SqrDistance(Vector3 p) const {
    const Vector3 d = ClosestPoint(p) - p;
    return glm::dot(d, d);
  }
  bool Intersects(const Bounds& o) const {
    return glm::all(glm::lessThanEqual(min(), o.max())) && glm::all(glm::lessThanEqual(o.min(), max()));
  }
  void Encapsulate(Vector3 p) { *this = FromMinMax(glm::min(min(), p), glm::max(max(), p)); }
  void Encapsulate(const Bounds& b) { *this = FromMinMax(glm::min(min(), b.min()), glm::max(max(), b.max())); }
  bool operator==(const Bounds&) const = default;
};

// The points p with dot(normal, p) + distance == 0; the normal's side is the positive one.
struct Plane {
  Vector3 normal{0, 1, 0};
  float distance = 0;
  Plane() = default;
  Plane(Vector3 n, float d) : normal(n), distance(d) {}
  Plane(Vector3 inNormal, Vector3 inPoint) : normal(glm::normalize(inNormal)), distance(-glm::dot(normal, inPoint)) {}
  float GetDistanceToPoint(Vector3 p) const { return glm::dot(normal, p) + distance; }
  bool GetSide(Vector3 p) const { return GetDistanceToPoint(p) > 0; }
  // The distance along the ray to the plane; false when the ray runs parallel to it or points away.
  bool Raycast(const Ray& ray, float& enter) const;
};

// A box transformed by a matrix: the world box of a renderer's local bounds.
Bounds TransformBounds(const Matrix4x4& m, const Bounds& local);

class GeometryUtility {
 public:
  // The six planes of the frustum of a world-to-clip matrix, normals pointing inwards, in the engine's
  // order: left, right, bottom, top, near, far.
  static std::vector<Plane> CalculateFrustumPlanes(const Matrix4x4& worldToProjection);
  // The same, written into a caller's array without allocating.
  static void ExtractPlanes(std::span<Plane, 6> planes, const Matrix4x4& worldToProjection);
  // True unless the box lies wholly on the outer side of one of the planes.
  static bool TestPlanesAABB(std::span<const Plane> planes, const Bounds& bounds);

  // The engine's non-public routines, which framework code binds by name once rather than call through the
  // public surface: "Internal_ExtractPlanes" is ExtractPlanes, as a PlanesRoutine. Null for other names.
  using AnyRoutine = void (*)();
  using PlanesRoutine = void (*)(std::span<Plane, 6>, const Matrix4x4&);
  static AnyRoutine FindInternalRoutine(std::string_view name);
};

}  // namespace engine
