-- A session with the demo server driven from script, through the network manager's Lua handlers and the
-- message codec. The fixture calls start(port, closedPort), steps frames until `done` is true, then
-- calls check(). Message ids are those of docs/net-protocol.md.
local MsgHandler = Velk.OldPrjAdapter.MsgHandler
local S = {done = false, events = {}}

local LOGIN, ECHO, CLOSE = 1, 2, 4
local LOGIN_REPLY, NOTICE, ECHO_REPLY = 101, 102, 103

local echoed = {
  {"Int8", -5}, {"UInt8", 250}, {"Int16", -300}, {"UInt16", 60000}, {"Int32", -70000}, {"UInt32", 4000000000},
  {"Int64", -2 ^ 40}, {"UInt64", 2 ^ 52}, {"Float", 0.25}, {"Double", 1 / 3}, {"String", "héllo"},
  {"Bytes", "a\0b"}, {"Bool", true},
}

local mgr
local function log(...) S.events[#S.events + 1] = table.concat({...}, " ") end

local function send(netId, msgId, write)
  MsgHandler.BeginSend()
  if write then write(MsgHandler.SendMsg()) end
  return mgr:send(netId, msgId, MsgHandler.SendData(), MsgHandler.SendLength())
end

local function on_connect(suc, handle, netId)
  log("connect", suc, handle == netId and "same" or "differs")
  if suc ~= 1 then return end
  if netId == S.main then
    assert(send(netId, LOGIN, function(w) w:WriteString("alice") end))
  elseif netId == S.closing then
    assert(send(netId, CLOSE))
  end
end

local function on_disconnect(netId)
  local which = netId == S.main and "main" or netId == S.closing and "closing" or netId == S.refused and "refused"
  log("disconnect", tostring(which))
  if netId == S.main then
    assert(send(netId, ECHO) == false, "a closed connection sends nothing")
    S.closing = mgr:connectAsyn("127.0.0.1", S.port, 3000)
  elseif netId == S.closing then
    S.done = true
  end
end

local function on_recv(msgId, netId)
  assert(netId == S.main, "only the main connection gets messages")
  if msgId == LOGIN_REPLY then
    local code, session, text = MsgHandler.ReadInt32(), MsgHandler.ReadUInt32(), MsgHandler.ReadString()
    assert(MsgHandler.ReadResult())
    log("login", code, text, session > 0 and "session" or "no session")
  elseif msgId == NOTICE then
    log("notice", MsgHandler.ReadUInt32(), MsgHandler.ReadString())
    if S.events[#S.events] == "notice 2 notice 2" then
      assert(send(netId, ECHO, function(w)
        for _, f in ipairs(echoed) do w["Write" .. f[1]](w, f[2]) end
      end))
    end
  elseif msgId == ECHO_REPLY then
    for _, f in ipairs(echoed) do
      local got = MsgHandler["Read" .. f[1]]()
      assert(got == f[2], f[1] .. " came back as " .. tostring(got))
    end
    assert(MsgHandler.ReadResult() and MsgHandler.ReadUInt8() == 0 and not MsgHandler.ReadResult())
    log("echo")
    mgr:disconnect(netId)
  end
end

function S.start(port, closedPort)
  mgr = Velk.LuaHelper.GetNetManager()
  assert(mgr ~= nil and mgr == Velk.NetworkManager.Singleton())
  S.port = port
  mgr:OnInit()
  mgr:setConnectHandler(on_connect)
  mgr:setDisconnectHandler(on_disconnect)
  mgr:setRecvHandler(on_recv)
  S.refused = mgr:connectAsyn("127.0.0.1", closedPort, 3000)
  S.main = mgr:connectAsyn("127.0.0.1", port, 3000)
  mgr:SetEncrypKey(S.main, "unused")
  assert(S.main ~= S.refused and S.main > 0)
  assert(mgr:send(S.main + 1000, ECHO, "", 0) == false, "an unknown connection")
end

function S.check()
  local want = {
    "connect 0 same", "disconnect refused",   -- a refused connect: a failure, then a disconnect
    "connect 1 same", "login 0 welcome alice session",
    "notice 0 notice 0", "notice 1 notice 1", "notice 2 notice 2", "echo", "disconnect main",
    "connect 1 same", "disconnect closing",  -- the server closes: one disconnect
  }
  -- The refused connection's two events may come before or after the main connection's connect.
  local got = {}
  for _, e in ipairs(S.events) do got[#got + 1] = e end
  local function take(text)
    for i, e in ipairs(got) do
      if e == text then return table.remove(got, i) end
    end
  end
  assert(take("connect 0 same") and take("disconnect refused"), table.concat(S.events, "; "))
  for i = 3, #want do
    assert(got[i - 2] == want[i], "event " .. i .. ": " .. tostring(got[i - 2]) .. " in " .. table.concat(S.events, "; "))
  end
  assert(#got == #want - 2, table.concat(S.events, "; "))
  mgr:setConnectHandler(nil)
  mgr:setDisconnectHandler(nil)
  mgr:setRecvHandler(nil)
  mgr:Unload()
end

return S
