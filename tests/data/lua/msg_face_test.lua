-- The message codec as scripts see it. The fixture's loopback() points the codec's received message at the
-- body that the writer holds, as the network manager does with a message from the server.
local MsgHandler = Velk.OldPrjAdapter.MsgHandler
local T = {}

local fields = {
  {"Bool", true}, {"Bool", false}, {"Int8", -128}, {"UInt8", 255}, {"Int16", -30000}, {"UInt16", 65535},
  {"Int32", -2147483648}, {"UInt32", 4294967295}, {"Int64", -2 ^ 53}, {"UInt64", 2 ^ 64 - 2048},
  {"Float", -1.5}, {"Double", 1 / 3}, {"String", "héllo"}, {"String", ""}, {"Bytes", "a\0b\255"},
}

function T.every_field_round_trips()
  MsgHandler.BeginSend()
  local w = MsgHandler.SendMsg()
  for _, f in ipairs(fields) do
    local written = w["Write" .. f[1]](w, f[2])
    assert(written == nil or written == true, f[1])
  end
  assert(MsgHandler.SendLength() == w.size and #MsgHandler.SendData() == MsgHandler.SendLength())
  loopback()
  for i, f in ipairs(fields) do
    local got = MsgHandler["Read" .. f[1]]()
    assert(got == f[2], i .. ": " .. f[1] .. " gave " .. tostring(got))
  end
  assert(MsgHandler.ReadResult() == true)
end

function T.reads_past_the_end_fail_and_stay_failed()
  MsgHandler.BeginSend()
  MsgHandler.SendMsg():WriteUInt16(7)
  loopback()
  assert(MsgHandler.ReadInt32() == 0, "four bytes asked of two")
  assert(MsgHandler.ReadResult() == false)
  assert(MsgHandler.ReadUInt8() == 0 and MsgHandler.ReadString() == "" and MsgHandler.ReadBytes() == "")
  assert(MsgHandler.ReadBool() == false and MsgHandler.ReadResult() == false)
  loopback()
  assert(MsgHandler.ReadResult() == true, "the next message reads afresh")
  assert(MsgHandler.ReadUInt16() == 7)
end

function T.strings_and_blocks_carry_their_length()
  MsgHandler.BeginSend()
  local w = MsgHandler.SendMsg()
  assert(w:WriteString("ab") == true)
  assert(MsgHandler.SendData() == "\2\0ab", "a uint16 byte count, then the bytes")
  assert(w:WriteString(string.rep("x", 65536)) == false and w.size == 4, "too long: nothing written")
  assert(w:WriteBytes("\0") == true and MsgHandler.SendData():sub(5) == "\1\0\0\0\0")
  assert(w:WriteString(string.rep("y", 65535)) == true)
  MsgHandler.BeginSend()
  assert(MsgHandler.SendLength() == 0 and MsgHandler.SendData() == "")
end

return T
