#pragma once
// Colliders and ray casts. The colliders live in one collision world (no dynamics); each follows its
// object's transform, and a query first brings the world up to date with the transforms that moved.
#include <limits>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"
#include "engine/math/Geometry.h"
#include "engine/math/Math.h"

class btCollisionObject;
class btCollisionShape;

namespace engine {

class Collider;
class PhysicsWorld;

struct RaycastHit {
  Vector3 point{0, 0, 0};
  Vector3 normal{0, 0, 0};
  float distance = 0;
  Collider* collider = nullptr;
  Transform* transform() const;
  GameObject* gameObject() const;
};

class Physics {
 public:
  // Every layer but "Ignore Raycast" (2).
  static constexpr int kDefaultRaycastLayers = ~(1 << 2);
  static constexpr float kInfinity = std::numeric_limits<float>::infinity();

  // The nearest hit along the ray within maxDistance, against enabled colliders of active objects whose
  // layer is in layerMask. A ray that starts inside a box, sphere or capsule does not hit that collider.
  static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = kInfinity,
                      int layerMask = kDefaultRaycastLayers);
  // Every collider the ray passes through (its first hit on each), nearest first.
  static std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = kInfinity,
                                            int layerMask = kDefaultRaycastLayers);
  // Brings every collider to its transform's pose; the queries call it, so callers need not.
  static void SyncTransforms();
};

class Collider : public Component {
 public:
  Collider();
  ~Collider() override;

  bool enabled() const { return enabled_; }
  void set_enabled(bool e) { enabled_ = e; }
  bool isTrigger() const { return isTrigger_; }
  void set_isTrigger(bool t) { isTrigger_ = t; }

  // The world box around the collider, as its transform stands now.
  Bounds bounds() const;
  // The point of bounds() nearest to position.
  Vector3 ClosestPointOnBounds(Vector3 position) const { return bounds().ClosestPoint(position); }

  // Builds the shape at the given (non-negative) world scale, with its local centre offset.
  virtual std::unique_ptr<btCollisionShape> BuildShape(Vector3 scale) const = 0;
  virtual Vector3 shapeCenter() const { return {0, 0, 0}; }

 protected:
  // Tells the world that a field of the shape changed, so that the next query rebuilds it.
  void ShapeChanged();
  template <class V>
  void SetShapeField(V& field, V value) {
    field = value;
    ShapeChanged();
  }
  template <class T>
  static void DescribeCommon(TypeBuilder<T>& type) {
    type.template Field<bool>("enabled", &T::enabled_);
    type.template Field<bool>("isTrigger", &T::isTrigger_);
  }

 private:
  friend class PhysicsWorld;
  bool enabled_ = true;
  bool isTrigger_ = false;
  std::size_t slot_ = 0;  // where the world's list holds it
};

class BoxCollider final : public Collider {
 public:
  Vector3 center() const { return center_; }
  void set_center(Vector3 v) { SetShapeField(center_, v); }
  Vector3 size() const { return size_; }
  void set_size(Vector3 v) { SetShapeField(size_, v); }
  std::unique_ptr<btCollisionShape> BuildShape(Vector3 scale) const override;
  Vector3 shapeCenter() const override { return center_; }
  static void Describe(TypeBuilder<BoxCollider>& type);

 private:
  Vector3 center_{0, 0, 0};
  Vector3 size_{1, 1, 1};
};

class SphereCollider final : public Collider {
 public:
  Vector3 center() const { return center_; }
  void set_center(Vector3 v) { SetShapeField(center_, v); }
  float radius() const { return radius_; }
  void set_radius(float v) { SetShapeField(radius_, v); }
  std::unique_ptr<btCollisionShape> BuildShape(Vector3 scale) const override;
  Vector3 shapeCenter() const override { return center_; }
  static void Describe(TypeBuilder<SphereCollider>& type);

 private:
  Vector3 center_{0, 0, 0};
  float radius_ = 0.5f;
};

// A cylinder with round ends along the local axis `direction` (0 = x, 1 = y, 2 = z); height counts the ends.
class CapsuleCollider final : public Collider {
 public:
  Vector3 center() const { return center_; }
  void set_center(Vector3 v) { SetShapeField(center_, v); }
  float radius() const { return radius_; }
  void set_radius(float v) { SetShapeField(radius_, v); }
  float height() const { return height_; }
  void set_height(float v) { SetShapeField(height_, v); }
  int direction() const { return direction_; }
  void set_direction(int v) { SetShapeField(direction_, v); }
  std::unique_ptr<btCollisionShape> BuildShape(Vector3 scale) const override;
  Vector3 shapeCenter() const override { return center_; }
  static void Describe(TypeBuilder<CapsuleCollider>& type);

 private:
  Vector3 center_{0, 0, 0};
  float radius_ = 0.5f;
  float height_ = 2.0f;
  int direction_ = 1;
};

// A triangle mesh with its own tree, in the object's local space: three indices per triangle. Triangles
// are hit from both sides. Indices out of range drop their triangle (logged once per SetTriangles).
class MeshCollider final : public Collider {
 public:
  MeshCollider();
  ~MeshCollider() override;
  const std::vector<Vector3>& vertices() const { return vertices_; }
  const std::vector<int>& triangles() const { return triangles_; }
  void SetTriangles(std::vector<Vector3> vertices, std::vector<int> triangles);
  std::unique_ptr<btCollisionShape> BuildShape(Vector3 scale) const override;
  static void Describe(TypeBuilder<MeshCollider>& type);

 private:
  struct Mesh;
  std::vector<Vector3> vertices_;
  std::vector<int> triangles_;
  mutable std::shared_ptr<Mesh> mesh_;  // the unscaled tree, built on first use and shared by scaled copies
};

// A polygon in the object's x-y plane, for point tests of the canvas UI.
class PolygonCollider2D final : public Component {
 public:
  bool enabled = true;
  Vector2 offset{0, 0};
  std::vector<Vector2> points;

  // Whether the world point (its x and y) lies inside the polygon placed by the object's transform. Points
  // on an edge count as inside. Fewer than three points overlap nothing.
  bool OverlapPoint(Vector2 worldPoint) const;
};

}  // namespace engine
