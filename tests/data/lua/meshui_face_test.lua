-- The mesh UI's settings and the widget functions as scripts see them; each function is one case.
-- widget_state(w) gives the widget's pivot number and pending rebuild level; find_shader(name) asks the
-- draw calls' shader lookup.
local F = DorvFramework.MeshUIWidgetFunction
local T = {}

local function near(a, b) return math.abs(a - b) < 1e-5 end

function T.settings_read_back()
  assert(MeshUI.Scale == 1 and MeshUI.DrawCallVertCapacity == 3000 and MeshUI.MaxTriangleIndexCache == 20)
  assert(near(MeshUI.ViewSizeExtend, 0.3) and MeshUI.FarClipPlane == 60)
  assert(MeshUI.InViewJudgeInterval == 1 and MeshUI.InViewJudgePerFrame == 3 and MeshUI.renderQueueStart == 3010)
  MeshUI.Scale = 2
  MeshUI.DrawCallVertCapacity = 600
  MeshUI.MaxTriangleIndexCache = 4
  MeshUI.ViewSizeExtend = 0.5
  MeshUI.FarClipPlane = 80
  MeshUI.InViewJudgeInterval = 0.5
  MeshUI.InViewJudgePerFrame = 7
  MeshUI.renderQueueStart = 3100
  assert(MeshUI.Scale == 2 and MeshUI.DrawCallVertCapacity == 600 and MeshUI.MaxTriangleIndexCache == 4)
  assert(MeshUI.ViewSizeExtend == 0.5 and MeshUI.FarClipPlane == 80)
  assert(MeshUI.InViewJudgeInterval == 0.5 and MeshUI.InViewJudgePerFrame == 7 and MeshUI.renderQueueStart == 3100)
  MeshUI.InViewJudgeInterval = 1
  MeshUI.renderQueueStart = 3010
  MeshUI.DrawCallVertCapacity = 3000
end

function T.camera_and_its_transform()
  local go = GameObject.New("cam")
  local cam = go:AddComponent("Camera")
  MeshUI.UICamera = cam
  assert(MeshUI.UICamera == cam and MeshUI.UICameraTran == go.transform)
  MeshUI.UICamera = nil
  assert(MeshUI.UICamera == nil and MeshUI.UICameraTran == nil)
  Object.DestroyImmediate(go)
end

function T.shader_lookup_from_a_script()
  local asked = {}
  MeshUI.SetShaderGetFunc(function(name) asked[#asked + 1] = name return nil end)
  assert(find_shader("Pellux/MeshUIText") == false)
  assert(#asked == 1 and asked[1] == "Pellux/MeshUIText")
  MeshUI.SetShaderGetFunc(nil)
  assert(find_shader("Pellux/MeshUINormal") == false and #asked == 1)
end

function T.widget_functions()
  local go = GameObject.New("widget")
  local w = go:AddComponent("Pellux.MeshUIWidget")
  assert(F.GetWidth(w) == 100 and F.GetHeight(w) == 100)
  F.SetWidthAndHeight(w, 30, 40)
  assert(F.GetWidth(w) == 30 and F.GetHeight(w) == 40)
  local pivot, level = widget_state(w)
  assert(pivot == 4 and level == 3, "a new widget is centred and waits for a full rebuild")
  F.SetPivot(w, 9)
  assert((widget_state(w)) == 9, "any number is stored")
  F.SetColor(w, Color.New(1, 0, 0, 0.5))
  local _, _, r, a = widget_state(w)
  assert(r == 1 and a == 0.5)
  Object.DestroyImmediate(go)
  assert(IsNull(w))
  assert(F.GetWidth(w) == 0 and F.GetHeight(w) == 0, "a destroyed widget reads 0")
  F.SetWidthAndHeight(w, 1, 1)
  F.SetColor(w, Color.New(0, 0, 0, 1))
  F.SetPivot(w, 0)
  assert(F.GetWidth(nil) == 0)
end

return T
