/*
 * Answers ray casts and bounds for colliders through one Bullet collision world. Each collider has
 * an entry there from construction to destruction, but its shape is built and its pose copied only
 * when a query calls Sync. A ray is then cut to the world's bounds and cast, and colliders that
 * are disabled, inactive or outside the layer mask are filtered out during the cast. Changes to a
 * collider's shape only mark its entry, and the next Sync calls its BuildShape. A mesh collider
 * builds its triangle tree once and gives out scaled views of it.
 */
#include "engine/physics/Physics.h"

#include <btBulletCollisionCommon.h>
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace engine {

namespace {

btVector3 ToBt(Vector3 v) { return {v.x, v.y, v.z}; }
Vector3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }

}  // namespace

// The collision world of every collider. Colliders are never moved by it: each query first copies the
// poses of the transforms that changed, and nothing is copied when no transform changed at all.
class PhysicsWorld {
 public:
  static PhysicsWorld& Get() {
    // Left alive at exit: colliders of objects destroyed later still unregister.
    static PhysicsWorld* world = new PhysicsWorld();
    return *world;
  }

  // Runs from Collider's constructor, when the derived collider does not exist yet, so BuildShape
  // cannot be called here and is left to Sync. Entries are held by pointer because Bullet keeps
  // the address of the object inside, which must not move when the vector grows.
  void Register(Collider* c) {
    c->slot_ = entries_.size();
    auto e = std::make_unique<Entry>();
    e->collider = c;
    e->object.setUserPointer(c);
    entries_.push_back(std::move(e));
    ++dirtyCount_;
  }

  // The object must leave the world before its entry is freed. The last entry then fills the gap
  // and its collider learns the new slot: with five entries, removing slot 1 moves entry 4 there.
  // That move frees the removed entry, so e must not be used after it.
  void Unregister(Collider* c) {
    Entry& e = *entries_[c->slot_];
    if (e.inWorld) world_.removeCollisionObject(&e.object);
    if (e.dirty) --dirtyCount_;
    const std::size_t slot = c->slot_;
    if (slot + 1 != entries_.size()) {
      entries_[slot] = std::move(entries_.back());
      entries_[slot]->collider->slot_ = slot;
    }
    entries_.pop_back();
  }

  void MarkDirty(Collider* c) {
    Entry& e = *entries_[c->slot_];
    if (!e.dirty) ++dirtyCount_;
    e.dirty = true;
  }

  // One changed transform anywhere makes this visit every entry; Update returns early for those
  // that did not move.
  void Sync() {
    const uint64_t stamp = Transform::ChangeCount();
    if (stamp == syncedStamp_ && dirtyCount_ == 0) return;
    for (auto& e : entries_) Update(*e);
    syncedStamp_ = stamp;
    dirtyCount_ = 0;
  }

  // Gives the centre and half the size: corners (0, 0, 0) and (2, 4, 6) become (1, 2, 3) and (1,
  // 2, 3). A collider that has not entered the world, for want of a transform, gets empty bounds.
  // Whether it is enabled plays no part.
  Bounds BoundsOf(const Collider* c) {
    Sync();
    const Entry& e = *entries_[c->slot_];
    if (!e.inWorld) return {};
    btVector3 lo, hi;
    e.shape->getAabb(e.object.getWorldTransform(), lo, hi);
    return {FromBt((lo + hi) * 0.5f), FromBt((hi - lo) * 0.5f)};
  }

  // Calls found(collider, distance, normal) for hits along the ray; closestOnly stops at the nearest.
  template <class Found>
  void Cast(const Ray& ray, float maxDistance, int layerMask, bool closestOnly, Found&& found) {
    Sync();
    const float len = glm::length(ray.direction);
    // The comparisons are negated so that NaN is turned away together with zero and negative
    // values.
    if (!(len > 0) || !(maxDistance > 0) || world_.getNumCollisionObjects() == 0) return;
    const Vector3 dir = ray.direction / len;
    // The ray is cut to the part inside the world's bounds: the hit fraction is relative to the segment,
    // so a segment far longer than the scene would lose the precision of the hit point.
    btVector3 lo, hi;
    world_.getBroadphase()->getBroadphaseAabb(lo, hi);
    // The padding gives a perfectly flat world some thickness and keeps surfaces on its border off
    // the very ends of the segment.
    const Vector3 pad = (FromBt(hi) - FromBt(lo)) * 0.01f + Vector3(0.01f);
    const Vector3 bmin = FromBt(lo) - pad, bmax = FromBt(hi) + pad;
    // Clips the ray against the bounds one axis at a time. With bounds of -1 to 1 in x, a ray from
    // x = -10 along +x with a maximum of 1000 is left with t0 = 9 and t1 = 11. An origin inside
    // the bounds keeps t0 at 0.
    float t0 = 0, t1 = maxDistance;
    for (int i = 0; i < 3; ++i) {
      // A ray parallel to this pair of planes never crosses them, and dividing by its direction
      // would give infinity or NaN. It either misses altogether or is not limited by this axis.
      if (std::fabs(dir[i]) < 1e-12f) {
        if (ray.origin[i] < bmin[i] || ray.origin[i] > bmax[i]) return;
        continue;
      }
      float a = (bmin[i] - ray.origin[i]) / dir[i], b = (bmax[i] - ray.origin[i]) / dir[i];
      // A ray running towards the negative side meets the upper plane first.
      if (a > b) std::swap(a, b);
      t0 = std::max(t0, a);
      t1 = std::min(t1, b);
      if (t0 > t1) return;
    }
    const btVector3 from = ToBt(ray.origin + dir * t0), to = ToBt(ray.origin + dir * t1);
    const float span = t1 - t0;
    const auto report = [&](const btCollisionObject* obj, float fraction, btVector3 normal) {
      // Turns the fraction of the cut segment back into a distance from the ray's real origin:
      // with t0 = 9 and a span of 2, a fraction of 0.5 is a distance of 10.
      const float distance = t0 + fraction * span;
      Vector3 n = RoundNormal(*obj, ray.origin + dir * distance, FromBt(normal));
      const float nl = glm::length(n);
      // Should a cast give no usable normal, it faces the ray.
      n = nl > 1e-6f ? n / nl : -dir;
      found(static_cast<Collider*>(obj->getUserPointer()), distance, n);
    };
    if (closestOnly) {
      Nearest cb(from, to, layerMask);
      world_.rayTest(from, to, cb);
      if (cb.object) report(cb.object, cb.m_closestHitFraction, cb.normal);
    } else {
      All cb(from, to, layerMask);
      world_.rayTest(from, to, cb);
      // The map has no useful order, so callers that need the nearest first must sort.
      for (const auto& [obj, h] : cb.hits) report(obj, h.first, h.second);
    }
  }

 private:
  // The Bullet object only points at its shape, so the entry owns both. position, rotation and
  // scale are the values last copied from the transform, and Update compares against them.
  struct Entry {
    Collider* collider = nullptr;
    btCollisionObject object;
    std::unique_ptr<btCollisionShape> shape;
    Vector3 position{0, 0, 0}, scale{0, 0, 0};
    Quaternion rotation = math::Identity();
    bool inWorld = false;
    bool dirty = true;
  };

  // The iterative cast, not the approximate default, which misses boxes that lie along a long ray.
  static constexpr unsigned kExactConvex = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;

  // Colliders a query may hit: alive, enabled, on an active object in the mask.
  struct Filter {
    int mask;
    // Evaluated during the cast, so enabling a collider or changing its object's layer takes
    // effect without a Sync. The mask has one bit per layer: layer 3 is admitted by a mask
    // containing 8. The object is checked for null before it is used, so the order of the tests
    // matters.
    bool Admits(const btBroadphaseProxy* proxy) const {
      const auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      const auto* c = static_cast<const Collider*>(obj->getUserPointer());
      const GameObject* go = c->gameObject();
      return c->IsAlive() && c->enabled() && go && go->IsAlive() && (mask & (1 << go->layer())) != 0 &&
             go->activeInHierarchy();
    }
  };

  struct Nearest : btCollisionWorld::RayResultCallback {
    Nearest(const btVector3&, const btVector3&, int mask) : filter{mask} { m_flags = kExactConvex; }
    bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.Admits(proxy); }
    // Storing and returning the hit's fraction shortens the ray for the rest of the cast, so
    // Bullet passes over whatever lies farther away. Local normals are turned to world space here
    // because RoundNormal and the callers work in world space.
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
      m_closestHitFraction = r.m_hitFraction;
      m_collisionObject = object = r.m_collisionObject;
      normal = normalInWorldSpace ? r.m_hitNormalLocal
                                  : object->getWorldTransform().getBasis() * r.m_hitNormalLocal;
      return r.m_hitFraction;
    }
    Filter filter;
    const btCollisionObject* object = nullptr;
    btVector3 normal{0, 0, 0};
  };

  // The first hit on each collider (a mesh reports every triangle the ray crosses).
  struct All : btCollisionWorld::RayResultCallback {
    All(const btVector3&, const btVector3&, int mask) : filter{mask} { m_flags = kExactConvex; }
    bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.Admits(proxy); }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
      m_collisionObject = r.m_collisionObject;
      const btVector3 n = normalInWorldSpace
                              ? r.m_hitNormalLocal
                              : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
      // try_emplace leaves an existing hit alone, so a nearer one has to replace it explicitly: a
      // mesh hit at 0.7 and then at 0.3 ends up with 0.3, whatever order the triangles come in.
      auto [it, added] = hits.try_emplace(r.m_collisionObject, r.m_hitFraction, n);
      if (!added && r.m_hitFraction < it->second.first) it->second = {r.m_hitFraction, n};
      return m_closestHitFraction;  // keep the whole segment
    }
    Filter filter;
    std::unordered_map<const btCollisionObject*, std::pair<float, btVector3>> hits;
  };

  // The iterative cast leaves the normal of a curved surface a little off; it is the direction from the
  // shape's core (its centre, or the nearest point of a capsule's axis) to the hit point.
  static Vector3 RoundNormal(const btCollisionObject& obj, Vector3 point, Vector3 fallback) {
    const btCollisionShape* shape = obj.getCollisionShape();
    const btTransform& t = obj.getWorldTransform();
    Vector3 core = FromBt(t.getOrigin());
    if (shape->getShapeType() == CAPSULE_SHAPE_PROXYTYPE) {
      const auto* capsule = static_cast<const btCapsuleShape*>(shape);
      const Vector3 axis = FromBt(t.getBasis().getColumn(capsule->getUpAxis()));
      const float h = capsule->getHalfHeight();
      core += axis * std::clamp(glm::dot(point - core, axis), -h, h);
    } else if (shape->getShapeType() != SPHERE_SHAPE_PROXYTYPE) {
      return fallback;
    }
    const Vector3 d = point - core;
    return glm::length(d) > 1e-6f ? d : fallback;
  }

  // Brings one entry up to date with its transform. Without a transform it does nothing, so the
  // collider stays out of the world.
  void Update(Entry& e) {
    Transform* t = e.collider->transform();
    if (!t) return;
    const Vector3 pos = t->position(), signedScale = t->lossyScale();
    const Quaternion rot = t->rotation();
    // Shapes are built from the size of the scale without its sign, while the centre below uses
    // the signed scale. With a scale of (-2, 1, 1), a centre of (1, 0, 0) lands at (-2, 0, 0)
    // before rotation.
    const Vector3 scale = glm::abs(signedScale);
    // Scale is part of the shape, not of the Bullet transform, so changing it means a new shape;
    // moving or turning does not.
    const bool reshape = e.dirty || !e.inWorld || scale != e.scale;
    e.dirty = false;
    if (!reshape && e.inWorld && pos == e.position && rot == e.rotation) return;
    if (reshape) {
      auto shape = e.collider->BuildShape(scale);
      // The object is given the new shape before the old one is freed by the assignment below, so
      // it does not point at a dead shape in between.
      e.object.setCollisionShape(shape.get());
      e.shape = std::move(shape);
    }
    e.position = pos;
    e.rotation = rot;
    e.scale = scale;
    const Vector3 origin = pos + rot * (e.collider->shapeCenter() * signedScale);
    e.object.setWorldTransform(btTransform(btQuaternion(rot.x, rot.y, rot.z, rot.w), ToBt(origin)));
    // Both calls work out the object's box from its shape and transform, so these must be set by
    // now. Without the update, the broadphase would go on looking for a moved collider in its old
    // place.
    if (e.inWorld) {
      world_.updateSingleAabb(&e.object);
    } else {
      world_.addCollisionObject(&e.object);
      e.inWorld = true;
    }
  }

  // The world is given pointers to the three members above it, so it must be declared after them:
  // it is then built last and destroyed first.
  btDefaultCollisionConfiguration config_;
  btCollisionDispatcher dispatcher_{&config_};
  btDbvtBroadphase broadphase_;
  btCollisionWorld world_{&dispatcher_, &broadphase_, &config_};
  std::vector<std::unique_ptr<Entry>> entries_;
  uint64_t syncedStamp_ = ~0ull;
  std::size_t dirtyCount_ = 0;
};

Transform* RaycastHit::transform() const { return collider ? collider->transform() : nullptr; }
GameObject* RaycastHit::gameObject() const { return collider ? collider->gameObject() : nullptr; }

// hit is written only when something was hit; on false it keeps its old contents.
bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask) {
  bool found = false;
  PhysicsWorld::Get().Cast(ray, maxDistance, layerMask, true, [&](Collider* c, float d, Vector3 n) {
    // The distance counts world units along a unit direction, whatever the length of
    // ray.direction. A direction of zero length does not get here, since Cast returns first.
    const Vector3 dir = glm::normalize(ray.direction);
    hit = {ray.origin + dir * d, n, d, c};
    found = true;
  });
  return found;
}

// At most one hit per collider, nearest first; the order of hits at equal distance is not fixed.
std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance, int layerMask) {
  std::vector<RaycastHit> hits;
  PhysicsWorld::Get().Cast(ray, maxDistance, layerMask, false, [&](Collider* c, float d, Vector3 n) {
    const Vector3 dir = glm::normalize(ray.direction);
    hits.push_back({ray.origin + dir * d, n, d, c});
  });
  std::sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
  return hits;
}

void Physics::SyncTransforms() { PhysicsWorld::Get().Sync(); }

Collider::Collider() { PhysicsWorld::Get().Register(this); }
Collider::~Collider() { PhysicsWorld::Get().Unregister(this); }
Bounds Collider::bounds() const { return PhysicsWorld::Get().BoundsOf(this); }
// Only marks the entry, so several changes between two queries cost a single rebuild.
void Collider::ShapeChanged() { PhysicsWorld::Get().MarkDirty(this); }

// Bullet takes half sizes: a size of (2, 4, 6) at scale 1 gives (1, 2, 3).
std::unique_ptr<btCollisionShape> BoxCollider::BuildShape(Vector3 scale) const {
  return std::make_unique<btBoxShape>(ToBt(glm::abs(size_) * scale * 0.5f));
}

// A sphere cannot be stretched, so the largest axis counts: radius 0.5 at scale (1, 3, 2) becomes
// 1.5.
std::unique_ptr<btCollisionShape> SphereCollider::BuildShape(Vector3 scale) const {
  return std::make_unique<btSphereShape>(std::fabs(radius_) * std::max({scale.x, scale.y, scale.z}));
}

// Bullet's capsule height is only the straight part between the round ends. An upright capsule of
// height 2 and radius 0.5 has a straight part of 1 at scale 1; at scale (1, 1, 2) the radius grows
// to 1 and nothing straight is left. Directions outside 0 to 2 go to the nearest axis.
std::unique_ptr<btCollisionShape> CapsuleCollider::BuildShape(Vector3 scale) const {
  const int axis = std::clamp(direction_, 0, 2);
  const float r = std::fabs(radius_) * std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
  // The height counts both round ends; a capsule shorter than its diameter is a sphere.
  const float straight = std::max(std::fabs(height_) * scale[axis] - 2 * r, 0.0f);
  if (axis == 0) return std::make_unique<btCapsuleShapeX>(r, straight);
  if (axis == 2) return std::make_unique<btCapsuleShapeZ>(r, straight);
  return std::make_unique<btCapsuleShape>(r, straight);
}

// The array points into the two vectors and the shape points at the array, so the vectors must not
// change once these exist. Members are destroyed from the last to the first, so the shape goes
// before the data it uses.
struct MeshCollider::Mesh {
  std::vector<btScalar> vertices;
  std::vector<int> indices;
  std::unique_ptr<btTriangleIndexVertexArray> array;
  std::unique_ptr<btBvhTriangleMeshShape> shape;
};

namespace {
// The scaled view of a mesh's tree, which keeps the tree alive for as long as the view is used.
struct ScaledMesh : btScaledBvhTriangleMeshShape {
  // The base class is initialised before the member, so tree.get() is read before the move empties
  // tree.
  ScaledMesh(std::shared_ptr<btBvhTriangleMeshShape> tree, const btVector3& scale)
      : btScaledBvhTriangleMeshShape(tree.get(), scale), keep(std::move(tree)) {}
  std::shared_ptr<btBvhTriangleMeshShape> keep;
};
}  // namespace

MeshCollider::MeshCollider() = default;
MeshCollider::~MeshCollider() = default;

// Dropping mesh_ makes the next BuildShape filter the triangles and build the tree anew. Views of
// the old mesh still hold it until they are replaced.
void MeshCollider::SetTriangles(std::vector<Vector3> vertices, std::vector<int> triangles) {
  vertices_ = std::move(vertices);
  triangles_ = std::move(triangles);
  mesh_.reset();
  ShapeChanged();
}

// The tree is built unscaled and kept in mesh_, so a change of scale needs only a new view and not
// a new tree.
std::unique_ptr<btCollisionShape> MeshCollider::BuildShape(Vector3 scale) const {
  if (!mesh_) {
    auto m = std::make_shared<Mesh>();
    const long long n = static_cast<long long>(vertices_.size());
    bool dropped = false;
    // Stops before an incomplete last triangle: seven indices give two triangles and the seventh
    // is ignored.
    for (std::size_t i = 0; i + 2 < triangles_.size(); i += 3) {
      const int a = triangles_[i], b = triangles_[i + 1], c = triangles_[i + 2];
      if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) {
        dropped = true;
        continue;
      }
      m->indices.insert(m->indices.end(), {a, b, c});
    }
    if (dropped || triangles_.size() % 3 != 0)
      Debug::LogError("MeshCollider: triangles with indices outside the " + std::to_string(n) +
                      " vertices are left out");
    // Every vertex is copied, even those no kept triangle uses, so the indices stay valid as they
    // are.
    for (const Vector3& v : vertices_) m->vertices.insert(m->vertices.end(), {v.x, v.y, v.z});
    // Set even when no triangle is left, so that bad indices are reported once per set of
    // triangles and not at each rebuild.
    mesh_ = m;
    if (!m->indices.empty()) {
      m->array = std::make_unique<btTriangleIndexVertexArray>(
          static_cast<int>(m->indices.size() / 3), m->indices.data(), static_cast<int>(3 * sizeof(int)),
          static_cast<int>(vertices_.size()), m->vertices.data(), static_cast<int>(3 * sizeof(btScalar)));
      m->shape = std::make_unique<btBvhTriangleMeshShape>(m->array.get(), true);
      // Without a margin the surface lies exactly where the triangles are.
      m->shape->setMargin(0);
    }
  }
  // With no usable triangle the entry still needs a shape; this one has nothing for a ray to hit.
  if (!mesh_->shape) return std::make_unique<btEmptyShape>();
  // The tree's owner is the mesh; the view shares the mesh so that a replaced mesh outlives old views.
  std::shared_ptr<btBvhTriangleMeshShape> tree(mesh_, mesh_->shape.get());
  return std::make_unique<ScaledMesh>(std::move(tree), ToBt(scale));
}

KESTRA_REGISTER_TYPE(Collider, "Collider", "Component") {}
KESTRA_REGISTER_TYPE(BoxCollider, "BoxCollider", "Collider") { BoxCollider::Describe(type); }
KESTRA_REGISTER_TYPE(SphereCollider, "SphereCollider", "Collider") { SphereCollider::Describe(type); }
KESTRA_REGISTER_TYPE(CapsuleCollider, "CapsuleCollider", "Collider") { CapsuleCollider::Describe(type); }
KESTRA_REGISTER_TYPE(MeshCollider, "MeshCollider", "Collider") { MeshCollider::Describe(type); }

// bounds is named without a field because it is not stored: it is worked out by PhysicsWorld on
// each request.
void BoxCollider::Describe(TypeBuilder<BoxCollider>& type) {
  DescribeCommon(type);
  type.Field("center", &BoxCollider::center_);
  type.Field("size", &BoxCollider::size_);
  type.Members({"center", "size", "bounds"});
}
void SphereCollider::Describe(TypeBuilder<SphereCollider>& type) {
  DescribeCommon(type);
  type.Field("center", &SphereCollider::center_);
  type.Field("radius", &SphereCollider::radius_);
  type.Members({"center", "radius", "bounds"});
}
void CapsuleCollider::Describe(TypeBuilder<CapsuleCollider>& type) {
  DescribeCommon(type);
  type.Field("center", &CapsuleCollider::center_);
  type.Field("radius", &CapsuleCollider::radius_);
  type.Field("height", &CapsuleCollider::height_);
  type.Field("direction", &CapsuleCollider::direction_);
  type.Members({"center", "radius", "height", "direction", "bounds"});
}
// The triangle data is described as fields only and, unlike the sizes of the other colliders, is
// not among the names given to Members.
void MeshCollider::Describe(TypeBuilder<MeshCollider>& type) {
  DescribeCommon(type);
  type.Field("vertices", &MeshCollider::vertices_);
  type.Field("triangles", &MeshCollider::triangles_);
  type.Members({"bounds"});
}

}  // namespace engine
