-- Cameras, renderers and property blocks as scripts see them. The fixture makes the camera "cam" at
-- (0, 0, -10), tagged "MainCamera", on a 1280 x 720 screen, and the renderer `box` at the origin with the
-- shared material "stone".
local T = {}

local function near(a, b) return math.abs(a - b) < 1e-3 end

function T.camera_main_and_settings()
  local cam = Camera.main
  assert(cam ~= nil and cam.name == "cam")
  assert(Camera.current == nil, "no camera renders outside the render pass")
  assert(Camera.allCamerasCount == 1)
  cam.fieldOfView = 40
  assert(near(cam.fieldOfView, 40))
  cam.cullingMask = 5
  assert(cam.cullingMask == 5)
  cam.cullingMask = -1
  assert(near(cam.aspect, 1280 / 720))
  assert(cam.pixelWidth == 1280 and cam.targetTexture == nil)
end

function T.camera_points_and_rays()
  local cam = Camera.main
  local s = cam:WorldToScreenPoint(Vector3.New(0, 0, 0))
  assert(near(s.x, 640) and near(s.y, 360) and near(s.z, 10), tostring(s.x) .. "," .. tostring(s.y))
  local w = cam:ScreenToWorldPoint(Vector3.New(640, 360, 10))
  assert(near(w.x, 0) and near(w.y, 0) and near(w.z, 0))
  local ray = cam:ScreenPointToRay(Vector3.New(640, 360, 0))
  assert(near(ray.direction.z, 1) and near(ray.origin.z, -10 + cam.nearClipPlane))
  local v = cam:ViewportPointToRay(Vector3.New(0.5, 0.5, 0))
  assert(near(v.direction.z, 1))
  local ok, err = pcall(function() return cam.ScreenPointToRay(nil, Vector3.New(0, 0, 0)) end)
  assert(not ok and err:find("nil or destroyed"), err)
end

function T.renderer_materials_and_blocks()
  assert(box.enabled and box.sharedMaterial.name == "stone")
  box.enabled = false
  assert(not box.enabled)
  box.enabled = true
  local own = box.material
  assert(own.name == "stone (Instance)" and box.sharedMaterial.name == "stone (Instance)")
  own:SetFloat("_Gloss", 0.75)
  assert(near(own:GetFloat("_Gloss"), 0.75))
  own:EnableKeyword("WET")
  assert(own:IsKeywordEnabled("WET"))
  own.renderQueue = 3000
  assert(own.renderQueue == 3000)
  local block = MaterialPropertyBlock.New()
  assert(block.isEmpty)
  block:SetFloat("_Cut", 0.5)
  block:SetColor("_Tint", Color.New(1, 0, 0, 1))
  box:SetPropertyBlock(block)
  assert(box:HasPropertyBlock())
  local back = MaterialPropertyBlock.New()
  box:GetPropertyBlock(back)
  assert(near(back:GetFloat("_Cut"), 0.5) and near(back:GetColor("_Tint").r, 1))
  box:SetPropertyBlock(nil)
  assert(not box:HasPropertyBlock())
end

function T.render_settings_and_render_on_demand()
  RenderSettings.fog = true
  RenderSettings.fogDensity = 0.5
  assert(RenderSettings.fog and near(RenderSettings.fogDensity, 0.5))
  RenderSettings.ambientLight = Color.New(0.1, 0.2, 0.3, 1)
  assert(near(RenderSettings.ambientLight.b, 0.3))
  Camera.main:Render()
  assert(box.isVisible)
end

function T.renderer_flags_and_mesh_filter()
  assert(box.receiveShadows and box.shadowCastingMode == 1 and box.lightProbeUsage == 1)
  box.receiveShadows = false
  box.shadowCastingMode = 0
  box.reflectionProbeUsage = 0
  assert(not box.receiveShadows and box.shadowCastingMode == 0 and box.reflectionProbeUsage == 0)
  box.receiveShadows = true
  box.shadowCastingMode = 1
  box.reflectionProbeUsage = 1
  local go = GameObject.New("filtered")
  local f = go:AddComponent("MeshFilter")
  assert(f.sharedMesh == nil)
  local m = f.mesh
  assert(m ~= nil and f.sharedMesh == m and m.vertexCount == 0 and m.subMeshCount == 1)
  assert(not m.isDynamic)
  m:MarkDynamic()
  assert(m.isDynamic and m:GetIndexCount(0) == 0)
  m:Clear()
  Object.Destroy(go)
end

return T
