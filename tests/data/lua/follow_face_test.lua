-- The follower's and the locker's faces as scripts see them; each function is one case. run_frames(n)
-- steps the engine, so the components act on what the faces set.
local F = DorvFramework.TransformByTargetFunction
local L = DorvFramework.TransformLockerFunction
local T = {}

local function near(a, b) return math.abs(a.x - b.x) + math.abs(a.y - b.y) + math.abs(a.z - b.z) < 1e-3 end

local function follower_of(target)
  local go = GameObject.New("follower")
  local f = go:AddComponent("DorvFramework.TransformByTarget")
  if target then F.SetTarget(f, target) end
  return go, f
end

function T.switches_read_back_as_one_or_zero()
  local go, f = follower_of()
  local switches = {
    {"SyncPosition", 1}, {"SyncPositionX", 1}, {"SyncPositionY", 1}, {"SyncPositionZ", 1},
    {"SyncRotation", 0}, {"SyncScale", 0},
  }
  for _, s in ipairs(switches) do
    local name, default = s[1], s[2]
    assert(F["Get" .. name](f) == default, name .. " default")
    F["Set" .. name](f, 7)
    assert(F["Get" .. name](f) == 1 and f[name] == true, name .. ": non-zero is on")
    F["Set" .. name](f, 0)
    assert(F["Get" .. name](f) == 0 and f[name] == false, name .. ": zero is off")
    f[name] = true
    assert(F["Get" .. name](f) == 1, name .. " as a property")
  end
  F.SetSyncPositionPrecision(f, 0.5)
  assert(F.GetSyncPositionPrecision(f) == 0.5 and f.SyncPositionPrecision == 0.5)
  f.SyncPositionPrecision = 2
  assert(F.GetSyncPositionPrecision(f) == 2)
  Object.DestroyImmediate(go)
end

function T.a_missing_follower_does_nothing()
  for _, name in ipairs({"SyncPosition", "SyncPositionX", "SyncPositionY", "SyncPositionZ", "SyncRotation",
                         "SyncScale"}) do
    F["Set" .. name](nil, 1)
    assert(F["Get" .. name](nil) == 0, name)
  end
  F.SetSyncPositionPrecision(nil, 3)
  assert(F.GetSyncPositionPrecision(nil) == 0)
  F.SetTarget(nil, GameObject.New("t"))
  F.SetPositionOffset(nil, Vector3.New(1, 2, 3))
  assert(F.SetPositionOffset(nil) == Vector3.New(0, 0, 0))
  L.SetEulerAngles(nil, Vector3.New(1, 2, 3))
end

function T.follows_what_the_faces_set_over_frames()
  local target = GameObject.New("target")
  target.transform.position = Vector3.New(1, 2, 3)
  local go, f = follower_of(target)
  go.transform.position = Vector3.New(0, 9, 0)
  F.SetSyncPositionY(f, 0)
  F.SetPositionOffset(f, Vector3.New(0, 0, 10))
  assert(F.SetPositionOffset(f) == Vector3.New(0, 0, 10), "the follower alone answers its offset")
  assert(f.PositionOffset == Vector3.New(0, 0, 10))
  run_frames(1)
  assert(near(go.transform.position, Vector3.New(1, 9, 13)), tostring(go.transform.position))

  F.SetTarget(f, nil)
  target.transform.position = Vector3.New(50, 50, 50)
  run_frames(1)
  assert(near(go.transform.position, Vector3.New(1, 9, 13)), "no target: stays")
  f:SetTarget(target.transform)
  f.SyncPositionY = true
  run_frames(1)
  assert(near(go.transform.position, Vector3.New(50, 50, 60)))
  Object.DestroyImmediate(go)
  Object.DestroyImmediate(target)
end

function T.locker_holds_the_angles_the_face_sets()
  local go = GameObject.New("locked")
  local lock = go:AddComponent("DorvFramework.TransformLocker")
  assert(go:GetComponent("DorvFramework.TransformLocker") == lock)
  L.SetEulerAngles(lock, Vector3.New(0, 30, 0))
  run_frames(1)
  assert(near(go.transform.eulerAngles, Vector3.New(0, 0, 0)), "not locked: the angles are only stored")
  Object.DestroyImmediate(go)
  for _, t in ipairs({"DorvFramework.FaceToCamera", "DorvFramework.RoundRotation"}) do
    local other = GameObject.New("other")
    assert(other:AddComponent(t) ~= nil, t)
    Object.DestroyImmediate(other)
  end
end

return T
