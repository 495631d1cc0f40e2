-- The camera manager through the host: switch modes, hear the cut, then take a scene touch from the
-- host's input script (a tap at the screen's centre every 30 frames) in the fixed mode.
local run = KestraHost.Begin()
local mgr = GameObject.Find("CameraManager"):GetComponent("CameraManager")
local role = GameObject.Find("Role")
local cuts, downs, up = {}, 0, nil
CameraManagerToLua.AddCutEvent(mgr, function(from, to) cuts[#cuts + 1] = from .. ">" .. to end)
CameraManagerToLua.SetCameraFollow(mgr, role, role)
CameraManagerToLua.RegisterSceneTouchEvent(function(p) up = p end, function() downs = downs + 1 end, nil)

local waitUntil = require("demo.stages").waitUntil

WrapLuaCoroutine(function()
  -- The brain shows its first camera at the end of the scene's first frame.
  Yield()
  CameraManagerToLua.SetCameraMode(mgr, "FreeLookCamera")
  CameraManagerToLua.SetCameraMode(mgr, "FixedCamera")
  local cut = waitUntil(function() return #cuts > 0 end, 3)
  local follow = CameraManagerToLua.GetActiveCameraFollow(mgr)
  -- The fixed camera's offset comes from the scene.
  local offset = CameraManagerToLua.GetBodyOffset(mgr, "FixedCamera")
  local ok = cut and cuts[1] == "FreeLookCamera>FixedCamera" and follow ~= nil and follow.name == "Role" and offset.z == -25
  KestraHost.Stage("camera modes", ok and 1 or 0,
    "cut " .. tostring(cuts[1]) .. ", the fixed camera follows " .. tostring(follow and follow.name))
  local touched = waitUntil(function() return up ~= nil end, 10)
  local obj = Velk.SceneTouchDelegate.GetTouchObjectToLua()
  ok = touched and downs >= 1 and obj ~= nil and obj.name == "Wall"
  KestraHost.Stage("scene touch", ok and 1 or 0,
    touched and string.format("touch up at (%.1f, %.1f, %.1f) on %s", up.x, up.y, up.z, tostring(obj and obj.name))
      or "no touch reached the scripts")
  CameraManagerToLua.RegisterSceneTouchEvent(nil, nil, nil)
  KestraHost.Done()
end)
