-- The pool stage: characters from the game object pool by their templates in "chars/heroes", given back,
-- and handed out again from the pool's cache.
local Pool = {}

local BUNDLE = "chars/heroes"

local function getAll(Stages, names)
  local F = Velk.GameObjectPoolFunction
  local got = {}
  for i, name in ipairs(names) do
    F.GetByAssetBundleNameSmart(BUNDLE, name, function(obj) got[i] = obj or false end)
  end
  local arrived = Stages.waitUntil(function()
    for i = 1, #names do if got[i] == nil then return false end end
    return true
  end, 5)
  return arrived and got or nil
end

function Pool.characters(Stages)
  local F = Velk.GameObjectPoolFunction
  local names = {"Knight", "Archer", "Knight"}
  local got = getAll(Stages, names)
  if not got then return false, "the pool did not hand out the characters" end
  local ids = {}
  for i, obj in ipairs(got) do
    if not obj then return false, "no " .. names[i] .. " from the pool" end
    if obj.name ~= names[i] then return false, "asked for " .. names[i] .. ", got " .. obj.name end
    ids[obj:GetInstanceID()] = true
  end
  for _, obj in ipairs(got) do F.Release(obj) end
  local again = getAll(Stages, {"Knight"})
  if not again or not again[1] then return false, "no Knight after the release" end
  if not ids[again[1]:GetInstanceID()] then return false, "the Knight given back was not handed out again" end
  F.Release(again[1])
  return true, "Knight, Archer and Knight out and back; a Knight came out of the pool's cache"
end

return Pool
