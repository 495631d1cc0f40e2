// The navigation classes as scripts see them: the agent component and the mesh queries.
#include "engine/lua/LuaBinder.h"
#include "engine/lua/LuaClass.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshAgent.h"

namespace engine {
namespace {

// Folds the success flag and the hit into one optional, so a script tests the result for nil
// instead of passing something to fill. Only the position gets through; the hit's distance, normal
// and mask are dropped.
std::optional<Vector3> Sample(Vector3 source, float maxDistance, int areaMask) {
  NavMeshHit hit;
  if (!NavMesh::SamplePosition(source, hit, maxDistance, areaMask)) return std::nullopt;
  return hit.position;
}
bool Calculate(Vector3 source, Vector3 target, int areaMask, std::shared_ptr<NavMeshPath> path) {
  // Checked before the dereference below, so a missing path raises an error with a remedy in it.
  if (!path) throw std::runtime_error("the path is nil; make one with NavMeshPath.New()");
  return NavMesh::CalculatePath(source, target, areaMask, *path);
}
int AllAreas() { return NavMesh::AllAreas; }
std::shared_ptr<NavMeshPath> NewPath() { return std::make_shared<NavMeshPath>(); }
// The number is the enumerator's own value, so the Doc text of NavMeshPath holds only while the
// enum keeps that order.
int PathStatus(NavMeshPath* p) { return static_cast<int>(p->status); }
// Returned by value, so each read copies all corners, and changing the result doesn't alter the
// path.
std::vector<Vector3> PathCorners(NavMeshPath* p) { return p->corners; }
int AgentPathStatus(NavMeshAgent* a) { return static_cast<int>(a->pathStatus()); }

}  // namespace

KESTRA_LUA_BINDING(LuaBinder::kEngineClasses) {
  // A Doc directly after the class describes the class; one after a member describes that member,
  // so keep each pair together when adding entries.
  LuaClass<NavMesh>(L, "NavMesh")
      .Doc("Queries of the navigation meshes of the loaded scenes.")
      .StaticProperty("AllAreas", &AllAreas)
      .StaticMethod("SamplePosition", &Sample)
      .Doc("(source, maxDistance, areaMask): the nearest point of a mesh within maxDistance, or nil")
      .StaticMethod("CalculatePath", &Calculate)
      .Doc("(source, target, areaMask, path): fills path; true for a complete or partial path");
  // New hands out a shared_ptr, the type Calculate takes, so one path object can be filled again
  // by later queries.
  LuaClass<NavMeshPath>(L, "NavMeshPath")
      .Doc("A path's status (0 complete, 1 partial, 2 invalid) and corners.")
      .StaticMethod("New", &NewPath)
      .Property("status", &PathStatus)
      .Property("corners", &PathCorners)
      .Method("ClearCorners", &NavMeshPath::ClearCorners);
  // Fields bind the data members directly, while properties go through functions. Those given a
  // single function have no setter here; destination and isStopped have one.
  LuaClass<NavMeshAgent>(L, "NavMeshAgent")
      .Base<ScriptBehaviour>()
      .Doc("A character moving on the navigation meshes.")
      .Field("speed", &NavMeshAgent::speed)
      .Field("angularSpeed", &NavMeshAgent::angularSpeed)
      .Field("stoppingDistance", &NavMeshAgent::stoppingDistance)
      .Field("areaMask", &NavMeshAgent::areaMask)
      .Field("updateRotation", &NavMeshAgent::updateRotation)
      .Property("destination", &NavMeshAgent::destination, &NavMeshAgent::set_destination)
      .Property("isOnNavMesh", &NavMeshAgent::isOnNavMesh)
      .Property("hasPath", &NavMeshAgent::hasPath)
      .Property("isStopped", &NavMeshAgent::isStopped, &NavMeshAgent::set_isStopped)
      .Property("pathStatus", &AgentPathStatus)
      .Property("remainingDistance", &NavMeshAgent::remainingDistance)
      .Property("velocity", &NavMeshAgent::velocity)
      .Property("nextPosition", &NavMeshAgent::nextPosition)
      .Method("Warp", &NavMeshAgent::Warp)
      .Doc("places the agent on the mesh nearest the position; false when no mesh is there")
      .Method("Move", &NavMeshAgent::Move)
      .Doc("moves by the offset along the surface")
      .Method("SetDestination", &NavMeshAgent::SetDestination)
      .Doc("walks to the target along a path from the next frame; false when there is none")
      .Method("ResetPath", &NavMeshAgent::ResetPath);
}

}  // namespace engine
