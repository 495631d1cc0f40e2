-- The scene object filter as scripts see it: static properties of Velk.SceneObjFilter, the entity's threshold
-- and class, the config's distances. The fixture gives `filter_config` (class 1 → 10 units), `filter_eye`
-- (the camera transform, at the origin) and two entities of threshold 2 and class 1, `filter_near` 4 units
-- away and `filter_far` 40.
local Filter = Velk.SceneObjFilter
local T = {}

function T.static_properties_read_back()
  local props = {{"Quality", 3}, {"DisFilterEnable", false}, {"QualityFilterEnable", false},
                 {"JudgeInterval", 0.5}, {"JudgePerFrame", 4}}
  for _, p in ipairs(props) do
    local name, value = p[1], p[2]
    local was = Filter[name]
    Filter[name] = value
    assert(Filter[name] == value, name)
    Filter[name] = was
    assert(Filter[name] == was, name .. " restored")
  end
  local eye = GameObject.New("eye").transform
  Filter.CameraTran = eye
  assert(Filter.CameraTran == eye)
  Filter.CameraTran = filter_eye
  Object.DestroyImmediate(eye.gameObject)
end

function T.quality_from_script_shows_and_judges_at_once()
  local near, far = filter_near, filter_far
  assert(near.QualityThreshold == 2 and near.LodLayer == 1)
  assert(not near.gameObject.activeSelf and not far.gameObject.activeSelf, "below the threshold: hidden")
  local filterObject = GameObject.New("filter")
  local f = filterObject:AddComponent("Velk.SceneObjFilter")
  f.Config = filter_config
  assert(f.Config == filter_config)
  assert(f.Config:GetFiltrDistance(1) == 10 and f.Config:GetSqrtFiltrDistance(1) == 100)
  assert(f.Config:GetFiltrDistance(9) == 0 and f.Config:GetSqrtFiltrDistance(9) == 0)
  Filter.Quality = 2
  assert(near.gameObject.activeSelf, "shown at once")
  assert(not far.gameObject.activeSelf, "and judged by distance in the same call")
  Filter.QualityFilterEnable = false
  Filter.DisFilterEnable = false
  assert(far.gameObject.activeSelf, "both rules off: everything shown")
  Filter.QualityFilterEnable = true
  Filter.DisFilterEnable = true
  Filter.Quality = 0
  Object.DestroyImmediate(filterObject)
end

return T
