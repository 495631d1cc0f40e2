-- Ray casts, colliders, the scene data holder, the height grid and the scene touch service as scripts see
-- them; each function is one case.
local T = {}

local function box_at(name, z, layer)
  local go = GameObject.New(name)
  go.layer = layer or 0
  go.transform.position = Vector3.New(0, 0, z)
  local box = go:AddComponent("BoxCollider")
  box.size = Vector3.New(2, 2, 2)
  return go, box
end

local function near(a, b) return math.abs(a - b) < 1e-4 end

function T.raycast_hits_nearest_with_point_normal_and_collider()
  local a, boxA = box_at("a", 5)
  local b, boxB = box_at("b", 10, 4)
  local ray = Ray.New(Vector3.New(0, 0, 0), Vector3.New(0, 0, 2))
  assert(near(ray:GetPoint(3).z, 3), "GetPoint walks the normalised direction")
  local hit = Physics.Raycast(ray)
  assert(hit, "a hit")
  assert(near(hit.point.z, 4) and near(hit.distance, 4) and near(hit.normal.z, -1))
  assert(hit.collider == boxA and hit.transform == a.transform)
  assert(Physics.Raycast(ray, 3.9) == nil, "beyond the distance")
  local far = Physics.Raycast(ray, 100, 16)
  assert(far and far.collider == boxB, "the layer mask passes the nearer box over")
  local all = Physics.RaycastAll(ray, 100)
  assert(#all == 2 and all[1].collider == boxA and all[2].collider == boxB, "nearest first")
  assert(#Physics.RaycastAll(ray, 100, 1) == 1)
  boxA.enabled = false
  assert(Physics.Raycast(ray).collider == boxB, "a disabled collider is not hit")
  Object.DestroyImmediate(a)
  Object.DestroyImmediate(b)
end

function T.collider_shapes_and_bounds()
  local go = GameObject.New("shapes")
  go.transform.position = Vector3.New(1, 2, 3)
  local box = go:AddComponent("BoxCollider")
  box.center = Vector3.New(1, 0, 0)
  box.size = Vector3.New(2, 4, 6)
  assert(box.isTrigger == false)
  box.isTrigger = true
  assert(box.isTrigger == true)
  local b = box.bounds
  assert(near(b.center.x, 2) and near(b.center.y, 2) and near(b.size.z, 6) and near(b.min.y, 0) and near(b.max.x, 3))
  assert(b:Contains(Vector3.New(2, 2, 3)) and not b:Contains(Vector3.New(9, 9, 9)))
  local p = box:ClosestPointOnBounds(Vector3.New(10, 2, 3))
  assert(near(p.x, 3) and near(p.y, 2))
  local sphere = go:AddComponent("SphereCollider")
  sphere.radius = 2
  assert(sphere.radius == 2 and near(sphere.bounds.extents.x, 2))
  local capsule = go:AddComponent("CapsuleCollider")
  capsule.direction = 0
  capsule.height = 6
  capsule.radius = 1
  assert(capsule.direction == 0 and near(capsule.bounds.extents.x, 3) and near(capsule.bounds.extents.y, 1))
  assert(go:GetComponent("MeshCollider") == nil)
  Object.DestroyImmediate(go)
end

function T.scene_data_holder_faces()
  local F = Velk.SceneDataHolderFunction
  assert(Velk.SceneDataHolder.singleton == nil)
  assert(F.GetGameObjectData("spawn") == nil)
  local v = F.GetVector3Data("spawn")
  assert(v.x == 0 and v.y == 0 and v.z == 0)
  local go = GameObject.New("SceneData")
  local h = go:AddComponent("Velk.SceneDataHolder")
  -- A holder without its named objects says so once for each when it wakes.
  assert(expect_logged("GetGameObjectData error!key not exist!key===TerSize") == 1)
  assert(expect_logged("key===TerHeight") == 1 and expect_logged("key===TerNavData") == 1)
  assert(Velk.SceneDataHolder.singleton == h)
  h:AddGameObjectData("spawn", go)
  h:AddVector3Data("spawn", Vector3.New(1, 2, 3))
  h:AddIntData("level", 7)
  h:AddStringData("music", "calm")
  assert(F.GetGameObjectData("spawn") == go and F.GetVector3Data("spawn").y == 2)
  assert(h:GetIntData("level") == 7 and h:GetStringData("music") == "calm")
  local ok, err = pcall(h.AddIntData, h, "level", 8)
  assert(not ok and err:find("An item with the same key has already been added. Key: level", 1, true), err)
  ok, err = pcall(h.GetIntData, h, "absent")
  assert(not ok and err:find("absent", 1, true))
  assert(not pcall(h.GetStringData, h, "absent"))
  assert(h:GetVector3Data("absent").x == 0 and expect_logged("GetVector3Data error!key not exist!key===absent") == 1)
  assert(h:GetGameObjectData("absent") == nil and expect_logged("GetGameObjectData error!key not exist!key===absent") == 1)
  assert(h:GetSceneHeight(3, 4) == 0, "no grid, no boxes, no size object")
  assert(h.terNavData == nil)
  Object.DestroyImmediate(go)
  assert(Velk.SceneDataHolder.singleton == nil)
  assert(Velk.SceneObjRoot.TerSize == 8 and Velk.SceneObjRoot.Untagged == -1 and Velk.SceneObjRoot.Count == 14)
end

function T.terrain_nav_data_faces()
  local go = GameObject.New("Nav")
  local grid = go:AddComponent("Velk.TerrainNavData")
  assert(go.layer == 13, "the grid's object moves to the scene collider layer")
  assert(grid:GetNavLength() == 0 and grid:GetHeight(1, 1) == 0)
  assert(Velk.TerrainNavDataFunction.GetHeight(grid, 1, 1) == 0)
  assert(Velk.TerrainNavDataFunction.GetHeight(nil, 1, 1) == 0)
  assert(grid:CollectData() == 0)
  assert(expect_logged("TerrainNavData  CollectData can only be called in Editor mode") == 1)
  Object.DestroyImmediate(go)
  assert(Velk.TerrainNavDataFunction.GetHeight(grid, 1, 1) == 0, "a destroyed grid reads as none")
end

function T.scene_touch_faces()
  local D = Velk.SceneTouchDelegate
  local touch = D.Singleton()
  assert(touch == D.Singleton())
  assert(touch.TouchLayerMask == 24576, "ColliderScene and ColliderRole")
  local calls = 0
  D.RegisterLuaEvent(function() calls = calls + 1 end, nil, function() calls = calls + 1 end)
  touch:Update()  -- no press: nothing
  assert(calls == 0)
  assert(D.GetTouchObjectToLua() == nil and touch.TouchedObject == nil)
  local go = GameObject.New("touched")
  touch.touchedObject = go
  assert(D.GetTouchObjectToLua() == go and touch.TouchedObject == go)
  touch.touchedObject = nil
  Object.DestroyImmediate(go)
  D.RegisterLuaEvent(nil, nil, nil)
end

return T
