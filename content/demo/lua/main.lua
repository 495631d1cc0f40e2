-- The demo game's entry. The host has seen the boot, the logo, the manifest, the file info, the game
-- scene and the resources by the time this runs; the script goes on with its own stages, restarts the game
-- once, and stops it in the second run.
local run = KestraHost.Begin()
local Stages = require("demo.stages")

-- What the next frame's Update does: "restart" or "stop" (never from inside the frame routine).
local pending

function OnMainRestart()
  KestraHost.Stage("restart", 1, "OnMainRestart; the boot scene comes again")
end

function OnMainStop()
  KestraHost.Stage("stop", 1, "OnMainStop; the game quits")
  KestraHost.Done()
end

function Update()
  if not pending then return end
  local action = pending
  pending = nil
  local gameManager = Velk.GameManager.Singleton()
  if action == "restart" then gameManager:Restart() else gameManager:StopGame() end
end

WrapLuaCoroutine(function()
  if Stages.run(Stages.ForRun(run)) then
    pending = run == 1 and "restart" or "stop"
  end
end)
