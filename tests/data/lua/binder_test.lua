-- The binder as scripts see it. The fixture sets the global `gadget` (a Tests.Gadget on the object "gizmo")
-- and runs every function of this table; each one uses plain asserts.
local Gadget = Tests.Gadget
local T = {}

function T.methods_and_numbers()
  assert(gadget:Add(1.5, 2.25) == 3.75)
  assert(gadget:Add("2", 3) == 5, "numeric strings convert")
  local ok, err = pcall(gadget.Add, gadget, 1)
  assert(not ok and err:find("Tests.Gadget.Add") and err:find("number expected"), err)
  ok, err = pcall(Tests.Gadget.Twice, 1e30)
  assert(not ok and err:find("64%-bit range"), "a number beyond any integer is a bad argument: " .. tostring(err))
end

function T.overloads_by_count_and_kind()
  assert(gadget:Describe(7) == "int:7")
  assert(gadget:Describe("seven") == "string:seven")
  assert(gadget:Describe(Vector3.New(1, 2, 3)):find("^vector:"))
  assert(gadget:Describe(3, 4) == "pair:7")
  local ok, err = pcall(gadget.Describe, gadget, true)
  assert(not ok and err:find("no overload"), err)
end

function T.fields_and_properties()
  gadget.count = 41
  gadget.count = gadget.count + 1
  assert(gadget.count == 42)
  assert(gadget.name == "gizmo")
  gadget.name = "renamed"
  assert(gadget.gameObject.name == "renamed")
  gadget.name = "gizmo"
  assert(gadget.enabled == true, "a base class property")
  local ok, err = pcall(function() gadget.isActiveAndEnabled = false end)
  assert(not ok and err:find("read%-only"), err)
  ok, err = pcall(function() gadget.nothing = 1 end)
  assert(not ok and err:find("has no member"), err)
  assert(gadget.missing == nil)
end

function T.static_properties_and_functions()
  Gadget.scale = 2.5
  assert(Gadget.scale == 2.5)
  assert(Gadget.Twice(21) == 42)
end

function T.enums()
  assert(Gadget.Mode.Off == 0 and Gadget.Mode.Slow == 1 and Gadget.Mode.Fast == 2)
  gadget.mode = Gadget.Mode.Fast
  assert(gadget.mode == Gadget.Mode.Fast)
  gadget.mode = Gadget.Mode.Off
end

function T.vectors_by_value()
  local v = Vector3.New(1, 2, 3)
  gadget.offset = v
  v.x = 100 -- the component kept its own copy
  local got = gadget.offset
  assert(got.x == 1 and got.y == 2 and got.z == 3)
  assert(got == Vector3.New(1, 2, 3))
  local s = gadget:Scale({x = 1, y = 0, z = -1}, 2)
  assert(s.x == 2 and s.z == -2)
  gadget.tint = Color.New(0.25, 0.5, 0.125)
  local c = gadget:Brighter(gadget.tint)
  assert(c.r == 0.5 and c.g == 1 and c.b == 0.25 and c.a == 1)
  assert(tostring(Vector2.New(1, 2)) == "(1.00, 2.00)")
end

function T.callbacks()
  local hits = {}
  gadget.onHit = function(n) hits[#hits + 1] = n end
  gadget:Fire(3)
  gadget:Fire(4)
  assert(#hits == 2 and hits[1] == 3 and hits[2] == 4)
  gadget.transform = function(s) return s:upper() end
  assert(gadget:Apply("abc") == "ABC")
  gadget.onHit = nil
  gadget.transform = nil
  gadget:Fire(5)
  assert(#hits == 2)
end

function T.bytes_and_tables()
  local b = gadget:Bytes()
  assert(#b == 3 and b:byte(2) == 0)
  assert(gadget:ByteCount("xyz\0") == 4)
  local n = gadget:Numbers()
  assert(#n == 3 and n[3] == 3)
  assert(gadget:Sum({4, 5, 6}) == 15)
  local t = gadget:Table()
  assert(t.a == 1 and t.b == 2)
end

function T.identity_and_classes()
  assert(gadget:Self() == gadget, "one object, one userdata")
  local t = {}
  t[gadget] = true
  assert(t[gadget:Self()])
  assert(gadget.transform == nil or true)
  local go = gadget.gameObject
  assert(tostring(go):find("gizmo"))
  assert(go:GetComponent("Tests.Gadget") == gadget)
  assert(not IsNull(gadget))
  assert(IsNull(nil))
end

function T.native_exceptions_become_lua_errors()
  local ok, err = pcall(gadget.Throw, gadget)
  assert(not ok and err:find("gadget failure"), err)
  ok, err = pcall(gadget.TakeTracked, gadget, 5, -1)
  assert(not ok and err:find("negative"), err)
  ok, err = pcall(gadget.TakeTracked, gadget, 5, "x")
  assert(not ok and err:find("number expected"), err)
  assert(gadget:TakeTracked(5, 1) == 6)
end

function T.wrong_self()
  local ok, err = pcall(gadget.Add, {}, 1, 2)
  assert(not ok and err:find("Tests.Gadget expected"), err)
  ok, err = pcall(gadget.Add, nil, 1, 2)
  assert(not ok, err)
end

function T.modules()
  local cjson = require "cjson"
  assert(cjson.decode('{"a":[1,2]}').a[2] == 2)
  assert(require("cjson.safe").decode("{") == nil)
  assert(require("lpeg").match(require("lpeg").P("ab"), "abc") == 3)
  assert(type(require("socket.core").gettime()) == "number")
  assert(require("mime.core").b64("hi") == "aGk=")
  assert(require("ffi").abi("64bit"))
  assert(bit.band(12, 10) == 8)
end

return T
