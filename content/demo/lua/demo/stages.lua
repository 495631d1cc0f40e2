-- The demo's stages in the order they run, and the runner that reports each to the host.
local Stages = {}

-- Waits a frame at a time until done() is true or the seconds pass; true when done() came true.
function Stages.waitUntil(done, seconds)
  local deadline = Time.time + seconds
  while not done() do
    if Time.time > deadline then return false end
    Yield()
  end
  return true
end

-- The stages of a run: each is {name, fn}; fn returns ok and a short account. The first run plays the
-- game's main road; the second, after the restart, checks that the game came back and then stops.
function Stages.ForRun(run)
  if run == 1 then
    local Net, Pool, Update = require("demo.net"), require("demo.pool"), require("demo.update")
    return {
      {"connect", Net.connect},
      {"login", Net.login},
      {"messages", Net.messages},
      {"characters", Pool.characters},
      {"update", Update.bundle},
    }
  end
  return {
    {"again", function()
      local gameManager = Velk.GameManager.Singleton()
      if not gameManager then return false, "no game manager after the restart" end
      if not Kestra.AssetManager.IsVersionCached("news/board") then
        return false, "the bundle updated in the first run is not in the cache any more"
      end
      return true, "the game scene and \"main\" came back; news/board is still in the cache"
    end},
  }
end

-- Runs the stages in order, inside a frame routine; false at the first that fails.
function Stages.run(list)
  for _, stage in ipairs(list) do
    local name, fn = stage[1], stage[2]
    local ok, account = fn(Stages)
    KestraHost.Stage(name, ok and 1 or 0, account or "")
    if not ok then return false end
  end
  return true
end

return Stages
