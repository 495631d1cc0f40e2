-- The navigation faces as scripts see them. The fixture adds the arena's mesh (a 20 x 20 floor, top at
-- y = 0, a wall across its middle from z = -6 to 6, an unreachable island at x = 30) and sets the global
-- `walker`, an object with a NavMeshAgent at (-5, 0, 0).
local T = {}

local function near(a, b, tol)
  return math.abs(a.x - b.x) <= tol and math.abs(a.y - b.y) <= tol and math.abs(a.z - b.z) <= tol
end

function T.sample_position()
  local p = NavMesh.SamplePosition(Vector3.New(-5, 1.5, 3), 2, NavMesh.AllAreas)
  assert(p and near(p, Vector3.New(-5, 0, 3), 0.2), "the floor under the point")
  assert(NavMesh.SamplePosition(Vector3.New(0, 0, 50), 5, NavMesh.AllAreas) == nil, "nothing that far")
  assert(NavMesh.SamplePosition(Vector3.New(-5, 0, 3), 1, 0) == nil, "no area in the mask")
end

function T.calculate_path()
  local path = NavMeshPath.New()
  assert(NavMesh.CalculatePath(Vector3.New(-5, 0, 0), Vector3.New(5, 0, 0), NavMesh.AllAreas, path))
  assert(path.status == 0 and #path.corners >= 3, "complete, around the wall")
  assert(near(path.corners[#path.corners], Vector3.New(5, 0, 0), 0.2))
  assert(NavMesh.CalculatePath(Vector3.New(-5, 0, 0), Vector3.New(30, 0, 0), NavMesh.AllAreas, path))
  assert(path.status == 1, "partial to the island")
  assert(not NavMesh.CalculatePath(Vector3.New(0, 0, 50), Vector3.New(5, 0, 0), NavMesh.AllAreas, path))
  assert(path.status == 2 and #path.corners == 0, "invalid from off the mesh")
  local ok, err = pcall(NavMesh.CalculatePath, Vector3.New(0, 0, 0), Vector3.New(1, 0, 0), -1, nil)
  assert(not ok and err:find("NavMeshPath.New"), err)
end

function T.agent_by_its_type_name()
  local agent = walker:GetComponent("NavMeshAgent")
  assert(agent and agent.isOnNavMesh)
  agent.speed = 8
  agent.angularSpeed = 720
  assert(agent.speed == 8 and agent.angularSpeed == 720)
  assert(agent:Warp(Vector3.New(5, 0, 3)))
  assert(near(walker.transform.position, Vector3.New(5, 0, 3), 0.15))
  assert(not agent:Warp(Vector3.New(0, 0, 50)))
  agent:Move(Vector3.New(-10, 0, 0))
  assert(near(walker.transform.position, Vector3.New(1, 0, 3), 0.2), "the wall stops it")
  assert(agent:SetDestination(Vector3.New(-5, 0, 0)))
  assert(agent.hasPath and agent.pathStatus == 0 and agent.remainingDistance > 10)
  agent.destination = Vector3.New(-5, 0, 0)
  assert(near(agent.destination, Vector3.New(-5, 0, 0), 0.01))
end

return T
