-- The game server and the bundle server. Without their settings (kestra --game-server, --bundle-server) the
-- stages are skipped, so that the game also runs on its own.
local Server = {}

local MSG_ECHO, MSG_ECHO_REPLY = 2, 103  -- what the demo server echoes, and its answer

function Server.connect(waitUntil)
  local address = KestraHost.Setting("gameServer")
  if address == "" then return true, "skipped: no game server given" end
  local host, port = string.match(address, "^(.+):(%d+)$")
  if not host then return false, "not HOST:PORT: " .. address end

  local net = Velk.NetworkManager.Singleton()
  local Msg = Velk.OldPrjAdapter.MsgHandler
  local connected, echo
  net:setConnectHandler(function(suc) connected = suc end)
  net:setRecvHandler(function(msgId)
    if msgId == MSG_ECHO_REPLY then echo = Msg.ReadString() end
  end)
  local netId = net:connectAsyn(host, tonumber(port), 3000)
  if not waitUntil(function() return connected ~= nil end, 5) or connected ~= 1 then
    return false, "cannot connect to the game server at " .. address
  end

  Msg.BeginSend()
  Msg.SendMsg():WriteString("hello")
  net:send(netId, MSG_ECHO, Msg.SendData(), Msg.SendLength())
  local answered = waitUntil(function() return echo ~= nil end, 5)
  net:disconnect(netId)
  -- The manager holds the handlers until they are replaced: let go of them, as of any script function
  -- handed to the native side, once they are done.
  net:setConnectHandler(nil)
  net:setRecvHandler(nil)
  if not answered then return false, "no echo from the game server" end
  return true, string.format("game server at %s echoed \"%s\"", address, echo)
end

local BUNDLE, ASSET = "news/board", "Board"

function Server.update(waitUntil)
  local url = KestraHost.Setting("bundleServer")
  if url == "" then return true, "skipped: no bundle server given" end
  local AM = Kestra.AssetManager
  AM.DownloadingURL = url
  -- The cache keeps a bundle by its version (its md5 in "file_info.txt"): a cached one is not fetched again.
  local cached = AM.IsVersionCached(BUNDLE)
  local result
  AM.UpdateBundle(BUNDLE, nil, function(err) result = err or "" end)
  if not waitUntil(function() return result ~= nil end, 10) then return false, "the update did not end" end
  if result ~= "" then return false, "the update of " .. BUNDLE .. " failed: " .. result end

  local board
  Velk.ResourceManagerFunction.LoadGameObjectByAssetBundleName(BUNDLE, ASSET, function(obj) board = obj or false end, 1)
  if not waitUntil(function() return board ~= nil end, 5) or not board then
    return false, ASSET .. " did not load from " .. BUNDLE
  end
  Object.Destroy(board)
  local how = cached and "was in the cache already" or ("from " .. url .. " into the cache")
  return true, string.format("%s %s; %s loaded from it", BUNDLE, how, ASSET)
end

return Server
