-- Heroes from the game object pool. A pool holds copies of one template: register it first (that loads the
-- template), then Get hands out copies and Release takes them back for the next Get.
local Pool = {}

local F = Velk.GameObjectPoolFunction
local BUNDLE, HERO = "chars/heroes", "Hero"

function Pool.heroes(waitUntil)
  local loaded
  F.RegisterPoolByAssetBundleName(BUNDLE, HERO, function(err) loaded = err end)
  if not waitUntil(function() return loaded ~= nil end, 5) then return false, "the hero template did not load" end
  if loaded ~= "" then return false, "the hero template did not load: " .. loaded end

  local first, second = F.GetByAssetBundleName(BUNDLE, HERO), F.GetByAssetBundleName(BUNDLE, HERO)
  if not first or not second then return false, "the pool handed out no hero" end
  local id = second:GetInstanceID()
  F.Release(second)
  local again = F.GetByAssetBundleName(BUNDLE, HERO)
  if not again or again:GetInstanceID() ~= id then return false, "the hero given back was not handed out again" end
  F.Release(first)
  F.Release(again)
  F.UnregisterPoolByAssetBundleName(BUNDLE, HERO)
  return true, "two heroes out of the pool; the one given back came out again"
end

return Pool
