-- The game-server stages: connect, log in, exchange messages, through the network manager and the message
-- codec. The demo server answers a login with a reply and three notices, and echoes what it gets.
local Net = {}

local MSG_LOGIN, MSG_ECHO = 1, 2
local MSG_LOGIN_REPLY, MSG_NOTICE, MSG_ECHO_REPLY = 101, 102, 103

local netId
local received = {}

local function onMessage(msgId, fromNetId)
  local Msg = Velk.OldPrjAdapter.MsgHandler
  local m = {id = msgId}
  if msgId == MSG_LOGIN_REPLY then
    m.code, m.session, m.text = Msg.ReadInt32(), Msg.ReadUInt32(), Msg.ReadString()
  elseif msgId == MSG_NOTICE then
    m.index, m.text = Msg.ReadUInt32(), Msg.ReadString()
  elseif msgId == MSG_ECHO_REPLY then
    m.text = Msg.ReadString()
  end
  received[#received + 1] = m
end

local function send(msgId, text)
  local Msg = Velk.OldPrjAdapter.MsgHandler
  Msg.BeginSend()
  Msg.SendMsg():WriteString(text)
  return Velk.NetworkManager.Singleton():send(netId, msgId, Msg.SendData(), Msg.SendLength())
end

local function count(id)
  local n = 0
  for _, m in ipairs(received) do if m.id == id then n = n + 1 end end
  return n
end

function Net.connect(Stages)
  local address = KestraHost.Setting("gameServer")
  local host, port = string.match(address, "^(.+):(%d+)$")
  if not host then return false, "no game server given (--game-server HOST:PORT)" end
  local net = Velk.NetworkManager.Singleton()
  local result
  net:setConnectHandler(function(suc, handle, id) result = {suc = suc, id = id} end)
  net:setDisconnectHandler(function(id) if id == netId then Net.closed = true end end)
  net:setRecvHandler(onMessage)
  netId = net:connectAsyn(host, tonumber(port), 3000)
  if not Stages.waitUntil(function() return result ~= nil end, 5) then
    return false, "no answer from the game server at " .. address
  end
  if result.suc ~= 1 then return false, "cannot connect to the game server at " .. address end
  return true, "game server at " .. address .. ", connection " .. tostring(netId)
end

function Net.login(Stages)
  if not send(MSG_LOGIN, "demo") then return false, "the login could not be sent" end
  if not Stages.waitUntil(function() return count(MSG_LOGIN_REPLY) == 1 and count(MSG_NOTICE) == 3 end, 5) then
    return false, "no login reply with its three notices"
  end
  local reply = received[1]
  if reply.code ~= 0 then return false, "the server refused the login: " .. tostring(reply.text) end
  return true, string.format("\"%s\", session %d, 3 notices", reply.text, reply.session)
end

function Net.messages(Stages)
  local words = {"ping", "hello", "bye"}
  for _, w in ipairs(words) do
    if not send(MSG_ECHO, w) then return false, "the message \"" .. w .. "\" could not be sent" end
  end
  if not Stages.waitUntil(function() return count(MSG_ECHO_REPLY) == #words end, 5) then
    return false, "the echoes did not come back"
  end
  local back = {}
  for _, m in ipairs(received) do if m.id == MSG_ECHO_REPLY then back[#back + 1] = m.text end end
  for i, w in ipairs(words) do
    if back[i] ~= w then return false, "echo " .. i .. " came back as \"" .. tostring(back[i]) .. "\"" end
  end
  Velk.NetworkManager.Singleton():disconnect(netId)
  return true, #words .. " messages sent and echoed in order; disconnected"
end

return Net
