-- The scene-object functions as scripts see them, through a real Lua state owner (so reports reach the
-- script's logError); each function is one case.
local F = DorvFramework.GameObjectFunction
local T = {}

local BOX, DATA, CAMERA, WRAP_GRID = 12, 22, 50, 9

local function near(a, b) return math.abs(a - b) < 1e-4 end
local function vec_near(v, x, y, z) return near(v.x, x) and near(v.y, y) and near(v.z, z) end

-- Collects what native code reports to the scripts while f runs.
local function reports(f)
  local got = {}
  logError = function(msg) got[#got + 1] = msg end
  f()
  logError = nil
  return got
end

function T.create_name_find_and_children()
  local root = F.New()
  assert(F.GetName(root) == "New Game Object")
  F.SetName(root, "root")
  local kid = F.NewWithNameParent("kid", root)
  local leaf = F.NewWithNameParent("leaf", kid)
  assert(F.GetName(kid) == "kid" and kid.transform.parent == root.transform)
  F.SetLocalPosition(root, {x = 5, y = 0, z = 0})
  local other = F.NewWithNameParent("other", root)
  local x, y, z = F.GetLocalPosition(other)
  assert(x == 0 and y == 0 and z == 0, "a new child is reset under its parent")
  assert(F.GetName(F.NewWithNameParent("alone", nil)) == "alone")
  assert(F.Find(root, "kid/leaf") == leaf and F.Find(root, "kid/nope") == nil)
  assert(F.GetChildCount(root) == 2 and F.GetChild(root, 1) == other)
  local copy = F.Instantiate(kid)
  assert(F.GetName(copy) == "kid", "a copy keeps the name exactly")
  assert(F.GetName(F.Find(copy, "leaf")) == "leaf")
  -- A missing object: nothing, or the empty answer.
  assert(F.GetName(nil) == "" and F.Find(nil, "kid") == nil and F.GetChildCount(nil) == 0)
  assert(F.Instantiate(nil) == nil)
  F.SetName(nil, "x")
  Object.DestroyImmediate(root)
  Object.DestroyImmediate(copy)
end

function T.transform_properties_and_spaces()
  local parent = F.New()
  local go = F.NewWithNameParent("go", parent)
  F.SetPosition(parent, {x = 10, y = 0, z = 0})
  F.SetLocalPosition(go, {x = 1, y = 2, z = 3})
  local x, y, z = F.GetPosition(go)
  assert(x == 11 and y == 2 and z == 3)
  F.SetPosition(go, {x = 0, y = 0, z = 0})
  x, y, z = F.GetLocalPosition(go)
  assert(x == -10 and y == 0 and z == 0, "SetPosition writes the world position")
  F.SetLocalScale(go, {x = 2, y = 2, z = 2})
  assert(vec_near(F.GetLocalScale(go), 2, 2, 2))
  F.SetLocalEulerAngles(go, {x = 0, y = 90, z = 0})
  assert(vec_near(F.GetLocalEulerAngles(go), 0, 90, 0))
  assert(vec_near(F.GetForward(go), 1, 0, 0))
  F.SetLocalRotation(go, {x = 0, y = 0, z = 90})
  assert(vec_near(F.GetEulerAngles(go), 0, 0, 90))
  F.SetForward(go, {x = 0, y = 0, z = -1})
  assert(vec_near(F.GetForward(go), 0, 0, -1))
  F.SetUp(go, {x = 1, y = 0, z = 0})
  assert(vec_near(F.GetUp(go), 1, 0, 0))
  F.Reset(go)
  F.SetLocalScale(go, {x = 2, y = 2, z = 2})
  local p = F.TransformPoint(go, {x = 1, y = 0, z = 0})
  assert(vec_near(p, 12, 0, 0))
  assert(vec_near(F.InverseTransformPoint(go, p), 1, 0, 0))
  F.SetLocalEulerAngles(go, {x = 0, y = 90, z = 0})
  local d = F.TransformDirection(go, {x = 0, y = 0, z = 1})
  assert(vec_near(d, 1, 0, 0) and vec_near(F.InverseTransformDirection(go, d), 0, 0, 1))
  F.Reset(go)
  x, y, z = F.GetLocalPosition(go)
  assert(x == 0 and y == 0 and z == 0 and vec_near(F.GetLocalScale(go), 1, 1, 1))
  assert(vec_near(F.GetLocalEulerAngles(go), 0, 0, 0))
  -- A missing object reads as zeros and takes no writes.
  x, y, z = F.GetLocalPosition(nil)
  assert(x == 0 and y == 0 and z == 0)
  x, y, z = F.GetPosition(nil)
  assert(x == 0 and y == 0 and z == 0)
  for _, get in ipairs({F.GetLocalScale, F.GetLocalEulerAngles, F.GetEulerAngles, F.GetForward, F.GetUp}) do
    assert(vec_near(get(nil), 0, 0, 0))
  end
  F.SetLocalPosition(nil, {x = 1, y = 1, z = 1})
  F.SetUp(nil, {x = 1, y = 0, z = 0})
  Object.DestroyImmediate(parent)
end

function T.parents_and_brothers()
  local a, b = F.New(), F.New()
  F.SetPosition(b, {x = 4, y = 0, z = 0})
  local go = F.NewWithNameParent("go", a)
  F.SetPosition(go, {x = 1, y = 0, z = 0})
  F.SetParent(go, b)
  local x = F.GetPosition(go)
  assert(go.transform.parent == b.transform and x == 1, "re-parenting keeps the world placement")
  local brother = F.NewWithNameParent("brother", a)
  F.SetBrother(go, brother)
  assert(go.transform.parent == a.transform)
  F.SetParent(go, nil)
  assert(go.transform.parent == nil and F.GetPosition(go) == 1, "a missing parent detaches to the root")
  F.SetParent(brother, go)
  F.DetachChildren(go)
  assert(F.GetChildCount(go) == 0 and brother.transform.parent == nil)
  F.SetParent(nil, a)
  Object.DestroyImmediate(a)
  Object.DestroyImmediate(b)
  Object.DestroyImmediate(go)
  Object.DestroyImmediate(brother)
end

function T.layers()
  local ui = F.New()
  ui.layer = 5
  local go = F.New()
  local on, off = F.NewWithNameParent("on", go), F.NewWithNameParent("off", go)
  F.SetActive(off, 0)
  F.SetLocalPosition(go, {x = 1, y = 1, z = 1})
  F.ChangeLayer(go, ui)
  assert(go.layer == 5 and on.layer == 5 and off.layer == 0)
  assert(F.GetLocalPosition(go) == 0, "the object is reset")
  Object.DestroyImmediate(ui)
  Object.DestroyImmediate(go)
end

function T.components_by_id()
  local go = F.New()
  F.SetName(go, "hero")
  local kid = F.NewWithNameParent("kid", go)
  local hidden = F.NewWithNameParent("hidden", go)
  F.SetActive(hidden, 0)

  assert(F.TryGetComponent(go, BOX) == nil)
  local box = F.AddComponnent(kid, BOX)
  assert(box ~= nil and F.TryGetComponent(kid, BOX) == box)
  assert(F.GetGameObjectByComponent(box) == kid and F.GetGameObjectByComponent(nil) == nil)
  assert(F.GetAndAddComponent(kid, BOX) == box, "the existing one")
  local holder = F.GetAndAddComponent(go, DATA)
  assert(holder ~= nil and F.TryGetComponent(go, DATA) == holder, "a new one")
  holder:SetStr("k", "v")
  assert(F.GetComponent(go, DATA):GetStr("k") == "v")
  F.AddComponnent(hidden, BOX)

  assert(F.FindChildByComponent(go, BOX) == kid)
  local active = F.GetComponentInChildren(go, BOX)
  assert(#active == 1 and active[1] == box)
  local all = F.GetComponentInChildren(go, BOX, 1)
  assert(#all == 2 and all[1] == box)
  local objs = F.FindChildsByComponent(go, BOX, 1)
  assert(#objs == 2 and objs[1] == kid and objs[2] == hidden)
  assert(#F.FindChildsByComponent(go, BOX, 0) == 1)
  assert(F.GetComponentInChildren(go, CAMERA) == nil, "none, not an empty list")
  assert(F.FindChildsByComponent(go, CAMERA, 1) == nil)
  assert(F.FindChildByComponent(go, CAMERA) == nil)

  local ty = Velk.LuaHelper.GetType("Camera")
  local cam = F.AddComponnentByType(go, ty)
  assert(cam ~= nil and F.TryGetComponent(go, CAMERA) == cam)
  assert(F.AddComponnentByType(nil, ty) == nil)
  assert(F.TryGetComponentByName(go, "Camera") == cam and F.TryGetComponentByName(go, "Nope") == nil)
  assert(F.TryGetComponentByName(nil, "Camera") == nil)
  assert(F.TryGetComponent(nil, BOX) == nil, "the Try form takes a missing object")
  Object.DestroyImmediate(go)
end

function T.lookup_misses_are_reported_to_logError()
  local go = F.New()
  F.SetName(go, "hero")
  local got = reports(function()
    assert(F.GetComponent(go, BOX) == nil)
    assert(F.GetComponentByName(go, "SphereCollider") == nil)
    assert(F.GetComponent(go, WRAP_GRID) == nil, "a row whose type is not built yet")
  end)
  assert(got[1] == "GameObjectToLua::GetComponent error!there are no com Type=BoxCollider in obj=hero", got[1])
  assert(got[2] == "GameObjectToLua::GetComponentByName error!", got[2])
  assert(got[3] == "GameObjectToLua::GetComponent error!there are no com Type=Velk.WrapGrid in obj=hero", got[3])
  assert(#got == 3)
  assert(F.TryGetComponent(go, WRAP_GRID) == nil)
  assert(F.AddComponnent(go, WRAP_GRID) == nil)
  assert(expect_logged("AddComponent asking for invalid type 'Velk.WrapGrid' on game object 'hero'") == 1)
  Object.DestroyImmediate(go)
end

function T.box_size()
  local go = F.New()
  local kid = F.NewWithNameParent("kid", go)
  local x, y = F.GetBoxSize(go)
  assert(x == 0 and y == 0)
  local box = F.AddComponnent(kid, BOX)
  x, y = F.GetBoxSize(go)
  assert(x == 1 and y == 1, "the default size")
  x, y = F.GetBoxSize(nil)
  assert(x == 0 and y == 0)
  F.SetActive(kid, 0)
  x, y = F.GetBoxSize(go)
  assert(x == 0 and y == 0, "an inactive child does not count")
  assert(box ~= nil)
  Object.DestroyImmediate(go)
end

function T.active_flags_as_numbers()
  local go = F.New()
  F.SetActive(go, 0)
  assert(F.GetActive(go) == 0 and not go.activeSelf)
  F.SetActive(go, 2)
  assert(F.GetActive(go) == 1, "any non-zero number is true")
  F.SetActive(go, -1)
  assert(F.GetActive(go) == 1)
  local kid = F.NewWithNameParent("kid", go)
  F.SetActive(go, 0)
  assert(F.GetActive(kid) == 1, "the object itself, not its hierarchy")
  assert(F.GetActive(nil) == 0)
  local a, b, dead = F.New(), F.New(), F.New()
  Object.DestroyImmediate(dead)
  F.SetGameObjectsActive({a, dead, b}, 0)
  assert(F.GetActive(a) == 0 and F.GetActive(b) == 0, "destroyed entries are passed over")
  F.SetGameObjectsActive({a, b}, 1)
  assert(F.GetActive(a) == 1 and F.GetActive(b) == 1)
  F.SetGameObjectsActive(nil, 0)
  assert(F.GetActive(a) == 1)
  F.SetActive(nil, 1)
  Object.DestroyImmediate(go)
  Object.DestroyImmediate(a)
  Object.DestroyImmediate(b)
end

function T.vector_probes()
  local v = F.GetVector3LocalPosition()
  assert(vec_near(v, 1.2, 1.5, 2.6))
  local x, y, z = F.GetInt3LocalPosition()
  assert(near(x, 1.2) and near(y, 1.5) and near(z, 2.6))
  F.setVector3LocalPosition({x = 9, y = 9, z = 9})
  F.setInt3LocalPosition(9, 9, 9)
  assert(vec_near(F.GetVector3LocalPosition(), 1.2, 1.5, 2.6), "the setters change nothing")
end

-- The operations that need their object raise in the script, for nil and for a destroyed object alike,
-- as does an id outside the table; wrong kinds of argument raise the binding layer's error.
function T.errors_raised_in_the_script()
  local go, other = F.New(), F.New()
  local dead = F.New()
  Object.DestroyImmediate(dead)
  local v = {x = 0, y = 0, z = 0}
  local missing = "is nil or destroyed"
  local cases = {
    {"Reset", {nil}, "obj " .. missing},
    {"Reset", {dead}, "obj " .. missing},
    {"InstantiateByBrother", {nil, other}, "obj " .. missing},
    {"InstantiateByBrother", {go, dead}, "brother " .. missing},
    {"InstantiateByParent", {go, nil}, "parent " .. missing},
    {"SetBrother", {go, nil}, "brother " .. missing},
    {"SetBrother", {nil, other}, "obj " .. missing},
    {"ChangeLayer", {go, nil}, "parent " .. missing},
    {"ChangeLayer", {dead, go}, "obj " .. missing},
    {"GetChild", {nil, 0}, "obj " .. missing},
    {"GetChild", {go, 0}, "child index 0 is outside the 0 children of 'New Game Object'"},
    {"GetChild", {go, -1}, "child index %-1 is outside"},
    {"TransformPoint", {nil, v}, missing},
    {"InverseTransformPoint", {dead, v}, missing},
    {"TransformDirection", {nil, v}, missing},
    {"InverseTransformDirection", {nil, v}, missing},
    {"AddComponnent", {nil, BOX}, missing},
    {"GetComponent", {nil, BOX}, missing},
    {"GetAndAddComponent", {dead, BOX}, missing},
    {"FindChildByComponent", {nil, BOX}, missing},
    {"GetComponentInChildren", {nil, BOX}, missing},
    {"FindChildsByComponent", {nil, BOX, 0}, missing},
    {"GetPanelInParent", {nil}, missing},
    {"TryGetComponent", {go, 64}, "component type id 64 is outside 0 to 63"},
    {"TryGetComponent", {nil, -1}, "component type id %-1 is outside 0 to 63"},
    {"AddComponnent", {go, 4294967301}, "component type id 4294967301 is outside 0 to 63"},
    {"GetComponent", {go, 100}, "outside 0 to 63"},
    {"GetAndAddComponent", {go, 64}, "outside 0 to 63"},
    {"FindChildByComponent", {go, 64}, "outside 0 to 63"},
    {"GetComponentInChildren", {go, 64, 1}, "outside 0 to 63"},
    {"FindChildsByComponent", {go, -5, 0}, "outside 0 to 63"},
    {"SetName", {go, {}}, "bad argument #2 %(string expected, got table%)"},
    {"GetChild", {go.transform, 0}, "bad argument #1 %(GameObject expected"},
    {"SetLocalPosition", {go, 5}, "bad argument #2"},
    {"AddComponnent", {go, "box"}, "bad argument #2 %(number expected, got string%)"},
    {"SetActive", {go, true}, "bad argument #2"},
    {"SetGameObjectsActive", {{go, 3}, 1}, "bad argument"},
    {"AddComponnentByType", {go, "Camera"}, "bad argument #2"},
  }
  for _, c in ipairs(cases) do
    local name, args, want = c[1], c[2], c[3]
    local ok, err = pcall(F[name], unpack(args, 1, 3))
    assert(not ok, name .. " should raise")
    assert(tostring(err):find(want), name .. ": " .. tostring(err))
    assert(tostring(err):find("GameObjectFunction." .. name, 1, true), name .. " names itself: " .. tostring(err))
  end
  assert(go.layer == 0 and F.TryGetComponent(go, BOX) == nil, "nothing changed")
  Object.DestroyImmediate(go)
  Object.DestroyImmediate(other)
end

return T
