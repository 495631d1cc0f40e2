// Rays, ray casts and colliders as scripts see them. Rays, hits and boxes are plain values owned by Lua.
#include <memory>

#include "engine/core/Transform.h"
#include "engine/lua/LuaBinder.h"
#include "engine/lua/LuaClass.h"
#include "engine/physics/Physics.h"

namespace engine {
namespace {

using RayPtr = std::shared_ptr<Ray>;
using HitPtr = std::shared_ptr<RaycastHit>;
using BoundsPtr = std::shared_ptr<Bounds>;

// The direction is stored as given, without normalising, so a script that reads it back gets what
// it passed in.
RayPtr NewRay(Vector3 origin, Vector3 direction) { return std::make_shared<Ray>(Ray{origin, direction}); }
// Scripts can pass nil where a ray is expected, which arrives here as an empty pointer. Throwing
// before the dereference turns that into an error that says which argument was wrong.
Ray RayOf(const RayPtr& r) {
  if (!r) throw std::invalid_argument("the ray is nil");
  return *r;
}

// The one path behind the three Raycast overloads. A miss returns an empty pointer, which scripts
// see as nil; a hit is copied from the stack into a value that Lua owns.
HitPtr Cast(const RayPtr& ray, float maxDistance, int mask) {
  RaycastHit hit;
  if (!Physics::Raycast(RayOf(ray), hit, maxDistance, mask)) return nullptr;
  return std::make_shared<RaycastHit>(hit);
}
// LuaClass takes one function per argument count, so the C++ default arguments are spelled out
// here and in Cast2. They must stay the same as the defaults in Physics.h.
HitPtr Cast1(RayPtr ray) { return Cast(ray, Physics::kInfinity, Physics::kDefaultRaycastLayers); }
HitPtr Cast2(RayPtr ray, float maxDistance) { return Cast(ray, maxDistance, Physics::kDefaultRaycastLayers); }
HitPtr Cast3(RayPtr ray, float maxDistance, int mask) { return Cast(ray, maxDistance, mask); }

// Keeps the nearest-first order of RaycastAll and gives each hit its own copy. No hits gives an
// empty list rather than the nil of a single cast.
std::vector<HitPtr> CastAll(const RayPtr& ray, float maxDistance, int mask) {
  std::vector<HitPtr> out;
  for (const RaycastHit& h : Physics::RaycastAll(RayOf(ray), maxDistance, mask))
    out.push_back(std::make_shared<RaycastHit>(h));
  return out;
}
std::vector<HitPtr> CastAll1(RayPtr ray) { return CastAll(ray, Physics::kInfinity, Physics::kDefaultRaycastLayers); }
std::vector<HitPtr> CastAll2(RayPtr ray, float maxDistance) {
  return CastAll(ray, maxDistance, Physics::kDefaultRaycastLayers);
}
std::vector<HitPtr> CastAll3(RayPtr ray, float maxDistance, int mask) { return CastAll(ray, maxDistance, mask); }

// The hit holds a plain pointer and does not own the collider, so keeping a hit in Lua does not
// keep its collider alive.
Collider* HitCollider(RaycastHit* h) { return h->collider; }
Transform* HitTransform(RaycastHit* h) { return h->transform(); }

// Copies the box as it stands at the call. A script that keeps the result must ask again after the
// object moves, and writing to the copy does not change the collider.
BoundsPtr ColliderBounds(Collider* c) { return std::make_shared<Bounds>(c->bounds()); }
Vector3 BoundsSize(Bounds* b) { return b->size(); }
Vector3 BoundsMin(Bounds* b) { return b->min(); }
Vector3 BoundsMax(Bounds* b) { return b->max(); }
bool BoundsContains(Bounds* b, Vector3 p) { return b->Contains(p); }
Vector3 BoundsClosest(Bounds* b, Vector3 p) { return b->ClosestPoint(p); }

}  // namespace

// Repeated names such as Raycast register overloads that differ in their argument count.
KESTRA_LUA_BINDING(LuaBinder::kEngineClasses + 2) {
  LuaClass<Ray>(L, "Ray")
      .Doc("A ray: origin and direction (normalised by the casts).")
      .StaticMethod("New", &NewRay)
      .Field("origin", &Ray::origin)
      .Field("direction", &Ray::direction)
      .Method("GetPoint", &Ray::GetPoint);
  LuaClass<Bounds>(L, "Bounds")
      .Doc("An axis-aligned box in world space.")
      .Field("center", &Bounds::center)
      .Field("extents", &Bounds::extents)
      .Property("size", &BoundsSize)
      .Property("min", &BoundsMin)
      .Property("max", &BoundsMax)
      .Method("Contains", &BoundsContains)
      .Method("ClosestPoint", &BoundsClosest);
  // Collider and transform are given a getter only, through the helpers above.
  LuaClass<RaycastHit>(L, "RaycastHit")
      .Field("point", &RaycastHit::point)
      .Field("normal", &RaycastHit::normal)
      .Field("distance", &RaycastHit::distance)
      .Property("collider", &HitCollider)
      .Property("transform", &HitTransform);
  LuaClass<Physics>(L, "Physics")
      .StaticMethod("Raycast", &Cast1)
      .Doc("the nearest hit along the ray (within maxDistance, on the layers of layerMask), or nil")
      .StaticMethod("Raycast", &Cast2)
      .StaticMethod("Raycast", &Cast3)
      .StaticMethod("RaycastAll", &CastAll1)
      .Doc("every collider the ray passes through, nearest first")
      .StaticMethod("RaycastAll", &CastAll2)
      .StaticMethod("RaycastAll", &CastAll3);
  // Setting enabled or isTrigger only writes a flag. The shape properties of the box, sphere and
  // capsule go through SetShapeField instead, which also tells the world to rebuild the shape at
  // the next query.
  LuaClass<Collider>(L, "Collider")
      .Base<Component>()
      .Property("enabled", &Collider::enabled, &Collider::set_enabled)
      .Property("isTrigger", &Collider::isTrigger, &Collider::set_isTrigger)
      .Property("bounds", &ColliderBounds)
      .Doc("the world box around the collider as its transform stands now")
      .Method("ClosestPointOnBounds", &Collider::ClosestPointOnBounds);
  LuaClass<BoxCollider>(L, "BoxCollider")
      .Base<Collider>()
      .Property("center", &BoxCollider::center, &BoxCollider::set_center)
      .Property("size", &BoxCollider::size, &BoxCollider::set_size);
  LuaClass<SphereCollider>(L, "SphereCollider")
      .Base<Collider>()
      .Property("center", &SphereCollider::center, &SphereCollider::set_center)
      .Property("radius", &SphereCollider::radius, &SphereCollider::set_radius);
  LuaClass<CapsuleCollider>(L, "CapsuleCollider")
      .Base<Collider>()
      .Property("center", &CapsuleCollider::center, &CapsuleCollider::set_center)
      .Property("radius", &CapsuleCollider::radius, &CapsuleCollider::set_radius)
      .Property("height", &CapsuleCollider::height, &CapsuleCollider::set_height)
      .Property("direction", &CapsuleCollider::direction, &CapsuleCollider::set_direction);
  // Only the inherited collider members are bound: vertices, triangles and SetTriangles stay on
  // the C++ side.
  LuaClass<MeshCollider>(L, "MeshCollider").Base<Collider>();
}

}  // namespace engine
