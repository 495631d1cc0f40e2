/*
 * Tests whether a world point lies in a polygon by taking the point into the polygon's local space
 * and counting edge crossings, with points on an edge counted as inside.
 */
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Physics.h"

namespace engine {

bool PolygonCollider2D::OverlapPoint(Vector2 worldPoint) const {
  if (!enabled || !IsAlive() || points.size() < 3) return false;
  // Into the polygon's own plane, where its points are.
  const Transform* t = transform();
  const Vector3 local3 = t ? t->InverseTransformPoint(Vector3(worldPoint, t->position().z)) : Vector3(worldPoint, 0);
  const Vector2 p = Vector2(local3) - offset;
  bool inside = false;
  // j trails i and starts at the last point, so the closing edge is tested too.
  for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
    const Vector2 a = points[i], b = points[j];
    // On an edge: inside, whatever the crossing count says.
    const Vector2 ab = b - a, ap = p - a;
    const float cross = ab.x * ap.y - ab.y * ap.x;
    const float scale = std::max(glm::length(ab), 1e-6f);
    // The cross product over the length is the distance from the edge's line; the dot products
    // keep p between its ends.
    if (std::fabs(cross) / scale <= 1e-5f && glm::dot(ap, ab) >= 0 && glm::dot(ap, ab) <= glm::dot(ab, ab))
      return true;
    // Level edges fail the first test, so the division is never by zero.
    if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) inside = !inside;
  }
  return inside;
}

KESTRA_REGISTER_TYPE(PolygonCollider2D, "PolygonCollider2D", "Component") {
  type.Field("enabled", &PolygonCollider2D::enabled);
  type.Field("offset", &PolygonCollider2D::offset);
  type.Field("points", &PolygonCollider2D::points);
  type.Methods({"OverlapPoint"});
}

}  // namespace engine
