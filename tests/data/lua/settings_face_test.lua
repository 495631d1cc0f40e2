-- The layer numbers and the connection settings as scripts see them; each function is one case.
local T = {}

function T.layers()
  local fields = {Default = 0, TramsparentFX = 1, Water = 4, UI = 5, QualityScene = 8, QualityRole = 9,
                  ColliderScene = 13, ColliderRole = 14, UIModelShow = 15}
  for name, value in pairs(fields) do assert(Layers[name] == value, name) end
  local masks = {{{5, 15}, 0x8020}, {{}, 0}, {{0}, 1}, {{"UI", "Water"}, 0x30}, {{"Default"}, 1}}
  for _, c in ipairs(masks) do assert(Layers.GetMask(c[1]) == c[2], #c[1]) end
  assert(Layers.LayerToName(5) == "UI" and Layers.NameToLayer("UI") == 5 and Layers.NameToLayer("nope") == -1)
  local ok, err = pcall(Layers.GetMask, 5)
  assert(not ok and err:find("table expected"), err)
end

function T.connection_settings()
  assert(AppConst.SocketPort == 0 and AppConst.SocketAddress == "" and AppConst.UserId == "", "before login")
  AppConst.SocketAddress, AppConst.SocketPort, AppConst.UserId = "127.0.0.1", 9000, "u1"
  assert(AppConst.SocketAddress == "127.0.0.1" and AppConst.SocketPort == 9000 and AppConst.UserId == "u1")
  AppConst.SocketAddress, AppConst.SocketPort, AppConst.UserId = "", 0, ""
end

function T.dev_helper_without_a_lua_state_owner_logs_and_returns()
  local go = GameObject.New("dev")
  local dev = go:AddComponent("Velk.DevHelper")
  assert(Velk.DevHelper.Singleton() == dev)
  dev:SendGM("level 10")
  dev:SendTestPathFinding(0, 0, 1, 1)
  dev:EnterFB("a", "b", "c")
  local want = {"DevHelper::SendGM error!lua manager is null!", "DevHelper::SendTestPathFinding error!lua manager is null!",
                "DevHelper::EnterFB error!lua manager is null!"}
  for _, w in ipairs(want) do assert(expect_logged(w) == 1, w) end
  Object.DestroyImmediate(go)
end

return T
