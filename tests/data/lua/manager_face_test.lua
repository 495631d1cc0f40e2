-- The Lua state owner, the script helper, the developer helper and the script error report as scripts see
-- them, inside the owner's own state. The fixture adds the module "side" (which counts its runs in
-- `side_runs`), a Velk.DevHelper and a Velk.NetworkManager.
local mgr = Velk.LuaManager.Singleton()
local T = {}

function T.exported_members()
  assert(mgr ~= nil)
  local exported = {"InitStart", "DoFile", "GetFunction", "LuaGC", "CleanLuaObjectPool", "Close", "CleanObjectPool",
                    "GetObjectPoolSize", "GetObjectPoolFree", "UnloadAllLuaBundles"}
  for _, name in ipairs(exported) do assert(type(mgr[name]) == "function", name) end
  assert(mgr.CallFunction == nil, "CallFunction is not exported")
  assert(mgr:GetObjectPoolSize() == 0 and mgr:GetObjectPoolFree() == 0)
  mgr:CleanLuaObjectPool()
  mgr:CleanObjectPool()
end

function T.get_function_by_plain_and_dotted_name()
  function probe(x) return x * 2 end
  helpers = {nested = {deep = function() return 7 end}}
  assert(mgr:GetFunction("probe") == probe)
  assert(mgr:GetFunction("helpers.nested.deep")() == 7)
  local misses = {"nothing", "helpers.none", "probe.x"}
  for _, name in ipairs(misses) do
    assert(mgr:GetFunction(name) == nil, name)
    assert(expect_logged("LuaManager::GetFunction error!func == NULL!!param funcName=" .. name) == 1, name)
  end
  probe, helpers = nil, nil
end

function T.do_file_runs_every_time_and_gc_collects()
  side_runs = 0
  mgr:DoFile("side")
  mgr:DoFile("side")
  assert(side_runs == 2, "DoFile runs the module each time")
  mgr:DoFile("no_such_module")
  assert(expect_logged("Load lua file failed: no_such_module.lua.bytes, bundle is not existed.") == 1)
  expect_logged("no_such_module")
  local weak = setmetatable({}, {__mode = "v"})
  weak[1] = {}
  mgr:LuaGC()
  assert(weak[1] == nil, "a full collection")
end

function T.script_helper_services()
  local H = Velk.LuaHelper
  assert(H.GetNetManager() ~= nil and H.GetNetManager() == Velk.NetworkManager.Singleton())
  assert(H.GetResManager() == nil)
  assert(H.GetType("Velk.NetworkManager").Name == "NetworkManager")
  assert(H.GetType("Velk.DevHelper").FullName == "Velk.DevHelper")
  assert(H.GetType("DorvFramework.DataHolder") ~= nil and H.GetType("Nope.Nothing") == nil)
end

function T.dev_helper_calls_the_scripts()
  local dev = Velk.DevHelper.Singleton()
  assert(dev ~= nil)
  local calls = {}
  local function note(...) calls[#calls + 1] = table.concat({...}, " ") end
  DevHelper = {
    sendGM = function(cmd) note("gm", cmd) end,
    DisConnectServer = function(...) note("disconnect", select("#", ...)) end,
    sendEnterFB = function(a, b, c) note("fb", a, b, c) end,
    SendLeaveFB = function(...) note("leave", select("#", ...)) end,
    OnEnterRoom = function(t, r) note("room", t, r) end,
    SendTestPathFinding = function(s, d) note("path", s.x, s.y, d.x, d.y) end,
  }
  dev:SendGM("level 10")
  dev:DisConnectGameServer()
  dev:EnterFB("1", "2", "3")
  dev:SendLeaveFB()
  dev:OnEnterRoom("pvp", "7")
  dev:SendTestPathFinding(1.5, 2, 3, 4.25)
  dev:CallTableFunc("DevHelper", "sendGM")
  local want = {"gm level 10", "disconnect 0", "fb 1 2 3", "leave 0", "room pvp 7", "path 1.5 2 3 4.25"}
  assert(#calls == #want, table.concat(calls, "; "))
  for i, w in ipairs(want) do assert(calls[i] == w, calls[i]) end
  DevHelper = nil
end

function T.dev_helper_without_the_functions_logs_and_returns()
  DevHelper = {}
  local dev = Velk.DevHelper.Singleton()
  local miss = "DevHelper::CallTableFunc error!LuaFunction not find!!tableName= DevHelper ,functionName= "
  local cases = {
    {function() dev:SendGM("x") end, "DevHelper::SendGM error!Send gm luafunc get failed!", "DevHelper.sendGM"},
    {function() dev:DisConnectGameServer() end,
     "DevHelper::DisConnectGameServer error! DisConnectGameServer luafunc get failed!", "DevHelper.DisConnectServer"},
    {function() dev:EnterFB("a", "b", "c") end, miss .. "SendEnterFB", "DevHelper.sendEnterFB"},
    {function() dev:SendLeaveFB() end, miss .. "SendLeaveFB", "DevHelper.SendLeaveFB"},
    {function() dev:OnEnterRoom("a", "b") end, miss .. "OnEnterRoom", "DevHelper.OnEnterRoom"},
    {function() dev:SendTestPathFinding(0, 0, 1, 1) end, miss .. "SendTestPathFinding", "DevHelper.SendTestPathFinding"},
  }
  for _, c in ipairs(cases) do
    c[1]()
    assert(expect_logged(c[2]) == 1, c[2])
    assert(expect_logged("LuaManager::GetFunction error!func == NULL!!param funcName=" .. c[3]) == 1, c[3])
  end
  DevHelper = nil
  assert(Velk.DevHelper.GetiagnosticsSystemObj() == nil)
end

function T.script_error_reports_reach_logError()
  local got = {}
  function logError(msg) got[#got + 1] = msg end
  DorvFramework.ToLuaAccelerator.LogError("report 1")
  assert(got[1] == "report 1" and #got == 1)
  logError = nil
  DorvFramework.ToLuaAccelerator.LogError("report 2")
  assert(#got == 1)
end

return T
