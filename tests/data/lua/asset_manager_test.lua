-- The asset manager and the resource manager as scripts drive them, on the content of tests/data/assetmgr
-- (the package holds most bundles, the bundle server the rest). The fixture runs each function of this table
-- in a frame routine of its own; each one boots the asset manager first and uses plain asserts.
local AssetManager = Kestra.AssetManager
local AssetID = Kestra.AssetID
local RM = Velk.ResourceManagerFunction
local T = {}

-- Frames until cond() holds; false after about ten seconds' worth of frames.
local function waitFor(cond)
  for _ = 1, 5000 do
    if cond() then return true end
    Yield()
  end
  return cond()
end

-- An empty cache, then the boot's order: dispose, the packaged manifest, the packaged file info.
local function boot()
  AssetManager.ClearCache()
  Yield(AssetManager.Dispose())
  assert(AssetManager.ABCount == 0 and not AssetManager.HasManifest)
  local manifest = AssetManager.LoadLocalManifest("AssetBundle")
  assert(manifest, "the packaged manifest starts")
  Yield(manifest)
  assert(manifest.Error == "", manifest.Error)
  assert(AssetManager.HasManifest)
  AssetManager.LoadLocalBundleFileInfo()
  assert(AssetManager.GetBundleMd5("chars/hero") ~= "", "file info installed")
end

local function contains(list, value)
  for _, v in ipairs(list) do
    if v == value then return true end
  end
  return false
end

function T.yield_forms_of_loads_and_scenes()
  boot()
  local hero = AssetManager.LoadObject("chars/hero", "Hero")
  assert(hero.keepWaiting)
  Yield(hero)
  assert(not hero.keepWaiting and hero.Error == "", hero.Error)
  local tpl = hero:GetObject()
  assert(tpl.name == "Hero")
  assert(hero:GetObject("GameObject") == tpl and hero:GetObject("TextAsset") == nil, "typed views")
  assert(hero.BundleName == "chars/hero" and hero.AssetName == "Hero")

  local notes = AssetManager.LoadObject(AssetID.New("chars/hero", "notes"), "TextAsset")
  coroutine.yield(notes)
  assert(not notes.keepWaiting)
  assert(notes:GetObject().text == "plain notes\n")
  local typed = AssetManager.LoadObject("chars/hero", "Hero", Velk.LuaHelper.GetType("GameObject"))
  Yield(typed)
  assert(typed:GetObject() == tpl, "a Type from LuaHelper.GetType")

  for _, case in ipairs({{"no/such", "Hero", nil, true}, {"chars/hero", "Nobody", nil, false},
                         {"chars/hero", "Hero", "TextAsset", false}}) do
    local w = AssetManager.LoadObject(case[1], case[2], case[3])
    assert(w.keepWaiting ~= case[4], case[1])
    Yield(w)
    assert(w.Error == "Load asset bundle " .. case[1] .. ":" .. case[2] .. " failed.", w.Error)
    assert(w:GetObject() == nil)
  end
  local ok, err = pcall(AssetManager.LoadObject, "chars/hero", "Hero", "NoSuchType")
  assert(not ok and err:find("unknown type"), err)

  local level = AssetManager.LoadLevel("levels/arena", "Arena", LoadSceneMode.Single, false)
  assert(level.levelName == "Arena" and level.assetbundleName == "levels/arena")
  assert(level.loadMode == LoadSceneMode.Single)
  Yield(level)
  assert(level.Error == "", level.Error)
  assert(GameObject.Find("Arena Root") ~= nil)
  local extra = AssetManager.LoadLevel(AssetID.New("levels/field", "Field"), LoadSceneMode.Additive, true)
  Yield(extra)
  assert(extra.Error == "" and GameObject.Find("Field Root") ~= nil and GameObject.Find("Arena Root") ~= nil)
  local missing = AssetManager.LoadLevel("levels/field", "Missing", LoadSceneMode.Single, true)
  Yield(missing)
  assert(missing.Error == "Load Level levels/field:Missing failed.", missing.Error)
end

function T.synchronous_operations_and_settings()
  boot()
  assert(AssetManager.LoadObjectSync("chars/hero", "Hero").name == "Hero")
  assert(AssetManager.LoadObjectSync("chars/hero", "Hero", "TextAsset") == nil)
  assert(AssetManager.LoadObjectSync("remote/only", "Flag") == nil, "never downloads")
  local bundle = AssetManager.LoadBundleSync("data")
  assert(bundle.name == "data" and bundle:Contains("config"))
  assert(bundle:LoadAsset("config", "TextAsset").text ~= "")
  assert(contains(bundle:GetAllAssetNames(), "data/config.txt"))
  assert(AssetManager.UnloadAsseBundle("data") and AssetManager.UnloadAsseBundleImmediate("data"))
  assert(not AssetManager.UnloadAsseBundle("data"))
  assert(AssetManager.GetABItemDetails():find("chars/hero\trefCount=0", 1, true))

  local manifest = AssetManager.Manifest
  assert(contains(manifest:GetAllAssetBundles(), "remote/only"))
  assert(contains(manifest:GetAllDependencies("remote/only"), "chars/hero"))
  assert(AssetManager.GetBundleSize("levels/field") > 0)
  assert(AssetManager.GetBundleMd5("no/such") == "")
  local info = AssetManager.GetBundleInfo("remote/only")
  assert(not info.IsCached)
  assert(contains(info.UnCachedBundles, "remote/only") and contains(info.CachedBundles, "chars/hero"))
  assert(AssetManager.IsVersionCached("chars/hero") and not AssetManager.IsVersionCached("remote/only"))
  assert(not AssetManager.IsVersionCached("chars/hero", "0123"))

  AssetManager.DownloadWorkerCount = 2
  assert(AssetManager.DownloadWorkerCount == 2)
  AssetManager.DownloadWorkerCount = 4
  AssetManager.ActiveVariants = {"hd", "sd"}
  assert(#AssetManager.ActiveVariants == 2 and AssetManager.ActiveVariants[1] == "hd")
  AssetManager.ActiveVariants = {}
  AssetManager.UnusedBundleAutoReleaseTime = 12.5
  assert(AssetManager.UnusedBundleAutoReleaseTime == 12.5)
  AssetManager.UnusedBundleAutoReleaseTime = 30
  assert(AssetManager.ReleaseDependenciesBundle == false and AssetManager.IgnoreHashCheck == false)
  assert(AssetManager.CachePath:find("AssetCache$"))
  local url = AssetManager.DownloadingURL
  AssetManager.DownloadingURL = url .. "/"
  assert(AssetManager.DownloadingURL == url, "the trailing slash is cut off")
  AssetManager.DefualtUrlVariant = ""
  assert(AssetManager.DefualtUrlVariant == nil, "set only")

  local stamp = AssetManager.CalculateVersion()
  assert(#stamp >= 4)
  AssetManager.SaveVersion(stamp)
  assert(AssetManager.LoadVersion() == stamp)
  AssetManager.ClearCache()
  assert(AssetManager.LoadVersion() == "")
end

function T.callback_forms_with_lua_functions()
  boot()
  local got = {}
  AssetManager.LoadObject("chars/hero", "Hero", nil, function(obj, err)
    got.obj, got.err = obj, err
  end)
  assert(waitFor(function() return got.err end))
  assert(got.err == "" and got.obj.name == "Hero")

  local failed
  AssetManager.LoadObject(AssetID.New("no/such", "X"), nil, function(obj, err) failed = {obj, err} end)
  assert(waitFor(function() return failed end))
  assert(failed[1] == nil and failed[2] == "Load asset bundle no/such:X failed.")

  local levelError
  AssetManager.LoadLevel("levels/field", "Field", LoadSceneMode.Single, true, function(err) levelError = err end)
  assert(waitFor(function() return levelError end))
  assert(levelError == "" and GameObject.Find("Field Root") ~= nil)

  local urls, updates, updated = {}, 0, nil
  local id = AssetManager.DownloadStartEvent:Add(function(u) urls[#urls + 1] = u end)
  AssetManager.UpdateBundle("remote/only", function(progress, speed, bytes, length)
    updates = updates + 1
    assert(progress >= 0 and speed >= 0 and bytes >= 0 and length == 0)
  end, function(err) updated = err end)
  assert(waitFor(function() return updated end))
  AssetManager.DownloadStartEvent:Remove(id)
  assert(updated == "", updated)
  assert(updates >= 1)
  assert(#urls == 1 and urls[1]:find("/remote/only?v=" .. AssetManager.GetBundleMd5("remote/only"), 1, true), urls[1])
  assert(AssetManager.IsVersionCached("remote/only"))
  local local_ = AssetManager.UpdateBundle("chars/hero")
  assert(not local_.keepWaiting and local_.Error == "" and local_.ContentLength == 0)
  assert(AssetManager.UpdateBundle("chars/hero", "").Error == "Bundle hash is invalid")

  local refused
  AssetManager.LoadRemoteManifest("../AssetBundle", function(err) refused = err end)
  assert(refused == "Can not load local manifest: ../AssetBundle", "a manifest that can not start is a failure")
  local infoError
  AssetManager.LoadBundleFileInfo(function(err) infoError = err end)
  assert(waitFor(function() return infoError end))
  assert(infoError == "", infoError)
  local fileInfo = AssetManager.LoadBundleFileInfo()
  Yield(fileInfo)
  assert(fileInfo.Error == "")
  local remote = AssetManager.LoadRemoteManifest("AssetBundle")
  Yield(remote)
  assert(remote.Error == "" and AssetManager.HasManifest)
end

function T.resource_manager_functions()
  boot()
  assert(Velk.LuaHelper.GetResManager() ~= nil)
  local got = {}
  RM.LoadObject("effect/Fire01.prefab", function(o) got.fire = o end)
  RM.LoadObjectFree("ui/Glow.mat", function(o) got.glow = o end)
  RM.LoadGameObject("effect/Fire01.prefab", function(go) got.copy = go end, 1)
  RM.LoadGameObjectFree("ui/Glow.mat", function(go) got.filtered = go == nil end, 1)
  RM.LoadObjectByAssetBundleName("remote/only", "Flag", function(o) got.flag = o end)
  RM.LoadGameObjectByAssetBundleName("chars/hero", "Hero", function(go) got.hero = go end, 0)
  RM.LoadObjectByAssetBundleNameFree("chars/hero", "Nobody", function(o) got.nobody = o == nil end)
  RM.LoadGameObjectByAssetBundleNameFree("chars/hero", "Hero", function(go) got.heroCopy = go end, 1)
  RM.LoadMutiObject({"effect/Fire01.prefab", "no/such.prefab"}, function(list) got.list = list end)
  RM.LoadMutiGameObjectFree({"ui/Glow.mat", "effect/Fire01.prefab"}, function(list) got.copies = list end, 1)
  RM.LoadObject("no/such.prefab", nil)
  assert(waitFor(function()
    return got.fire and got.glow and got.copy and got.filtered and got.flag and got.hero and got.nobody
      and got.heroCopy and got.list and got.copies
  end))
  assert(got.fire.name == "Fire01" and got.copy.name == "Fire01" and got.copy ~= got.fire)
  assert(got.flag.name == "Flag", "downloaded")
  assert(got.hero == AssetManager.LoadObjectSync("chars/hero", "Hero"), "the template itself")
  assert(got.heroCopy ~= got.hero and got.heroCopy.name == "Hero")
  assert(got.list[1] == got.fire and got.list[2] == nil)
  assert(got.copies[1] == nil and got.copies[2].name == "Fire01")

  assert(RM.LoadObjectSync("effect/Fire01.prefab") == got.fire)
  assert(RM.LoadObjectSyncByAssetBundleName("chars/hero", "Hero") == got.hero)
  assert(RM.LoadGameObjectSync("effect/Fire01.prefab", 0) == got.fire)
  assert(RM.LoadGameObjectSync("ui/Glow.mat", 1) == nil)
  assert(RM.EditorHasBundle("chars/hero") == 0)
  RM.UnloadUnusedAssets()

  local loaded, failed = false, nil
  RM.LoadLevel("Cave", function(...)
    loaded = select("#", ...) == 0
  end, 0, 0)
  assert(waitFor(function() return loaded end), "a loaded scene calls back with nothing")
  assert(GameObject.Find("Cave Root") ~= nil)
  RM.LoadLevel("Missing", function(err) failed = err end, 1, 1)
  assert(waitFor(function() return failed end))
  assert(failed == "Load Level levels/missing:Missing failed.", failed)
  RM.LoadLevel("Field", nil, 1, 0)
  assert(waitFor(function() return GameObject.Find("Field Root") ~= nil end))
end

return T
