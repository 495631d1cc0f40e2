-- The update stage: one bundle that the package lacks comes from the bundle server into the cache, and an
-- object of it loads from there.
local Update = {}

local BUNDLE, ASSET = "news/board", "Board"

function Update.bundle(Stages)
  local url = KestraHost.Setting("bundleServer")
  if url == "" then return false, "no bundle server given (--bundle-server URL)" end
  local AM = Kestra.AssetManager
  AM.DownloadingURL = url
  if AM.IsVersionCached(BUNDLE) then return false, BUNDLE .. " is in the cache already" end
  local result
  AM.UpdateBundle(BUNDLE, nil, function(err) result = err or "" end)
  if not Stages.waitUntil(function() return result ~= nil end, 10) then
    return false, "the update of " .. BUNDLE .. " did not end"
  end
  if result ~= "" then return false, "the update of " .. BUNDLE .. " failed: " .. result end
  if not AM.IsVersionCached(BUNDLE) then return false, BUNDLE .. " is not in the cache after its update" end
  local board
  Velk.ResourceManagerFunction.LoadGameObjectByAssetBundleName(BUNDLE, ASSET, function(obj) board = obj or false end, 1)
  if not Stages.waitUntil(function() return board ~= nil end, 5) or not board then
    return false, "the object " .. ASSET .. " did not load from the cached bundle"
  end
  Object.Destroy(board)
  return true, string.format("%s (%d bytes) from %s into the cache; %s loaded from it", BUNDLE,
    AM.GetBundleSize(BUNDLE), url, ASSET)
end

return Update
