-- A game that does nothing but restart: each run's first frame restarts it, until the last run stops it.
-- scripts/restart-rss runs it to see what the host holds over many restarts.
local runs = 500
local run = KestraHost.Begin()
local asked = false

function Update()
  if asked then return end
  asked = true
  local gameManager = Velk.GameManager.Singleton()
  if run < runs then gameManager:Restart() else gameManager:StopGame() end
end

function OnMainStop()
  KestraHost.Done()
end
