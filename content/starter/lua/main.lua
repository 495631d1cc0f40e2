-- The starter game's "main": it runs once the game scene's resource manager and Lua state are up. It plays
-- its stages in a frame routine, reports each to the host, and stops the game.
local Pool = require("starter.pool")
local Server = require("starter.server")

KestraHost.Begin()

-- Waits a frame at a time until done() is true or the seconds pass; true when done() came true.
local function waitUntil(done, seconds)
  local deadline = Time.time + seconds
  while not done() do
    if Time.time > deadline then return false end
    Yield()
  end
  return true
end

local stages = {
  {"heroes", Pool.heroes},
  {"connect", Server.connect},
  {"update", Server.update},
}

local stopNow = false

function Update()
  -- The game stops from a frame's Update, never from inside the frame routine that asks for it.
  if stopNow then
    stopNow = false
    Velk.GameManager.Singleton():StopGame()
  end
end

function OnMainStop()
  KestraHost.Stage("stop", 1, "OnMainStop; the game quits")
  KestraHost.Done()
end

WrapLuaCoroutine(function()
  for _, stage in ipairs(stages) do
    local ok, account = stage[2](waitUntil)
    KestraHost.Stage(stage[1], ok and 1 or 0, account)
    if not ok then return end
  end
  stopNow = true
end)
