-- The data holder, the shared random generator and the truth-value conversions as scripts see them; each
-- function is one case.
local F = DorvFramework.DataHolderFunction
local MT = DorvFramework.MersenneTwisterFunction
local Acc = DorvFramework.ToLuaAccelerator
local T = {}

local function holder_with(values)
  local go = GameObject.New("holder")
  local kid = GameObject.New("kid")
  kid.transform.parent = go.transform
  local h = go:AddComponent("DorvFramework.DataHolder")
  for k, v in pairs(values) do h:SetStr(k, v) end
  return go, h, kid
end

function T.data_holder_readers()
  local go, h, kid = holder_with({n = "12", neg = " -3 ", f = "1.5", e = "2e3", v = "1|2|3", v4 = "4|5|6|7",
                                 empty = "", child = "kid"})
  assert(h:GetStr("n") == "12" and h:GetStr("absent") == nil)
  h:SetStr("n", "13")
  assert(F.GetStr(h, "n") == "13", "SetStr replaces")
  local ints = {{"n", 13}, {"neg", -3}, {"empty", 0}, {"absent", 0}}
  for _, c in ipairs(ints) do assert(F.GetInt(h, c[1]) == c[2], c[1]) end
  local floats = {{"f", 1.5}, {"e", 2000}, {"empty", 0}, {"absent", 0}}
  for _, c in ipairs(floats) do assert(F.GetFloat(h, c[1]) == c[2], c[1]) end
  local vecs = {{"v", 1, 2, 3}, {"v4", 4, 5, 6}, {"absent", 0, 0, 0}, {"empty", 0, 0, 0}}
  for _, c in ipairs(vecs) do
    local got = F.GetVec3(h, c[1])
    assert(got.x == c[2] and got.y == c[3] and got.z == c[4], c[1])
  end
  assert(F.GetChild(h, "child") == kid)
  assert(F.GetChild(h, "absent") == nil and F.GetChild(h, "n") == nil)
  Object.DestroyImmediate(go)
end

function T.data_holder_bad_values_log_and_give_defaults()
  local go, h = holder_with({i = "12x", big = "3000000000", f = "1.5.2", v = "1|2", w = "1|y|3"})
  assert(F.GetInt(h, "i") == 0 and F.GetInt(h, "big") == 0)
  assert(expect_logged("DataHolderFunction::GetInt error!not an integer:") == 2)
  assert(F.GetFloat(h, "f") == 0 and expect_logged("GetFloat error!not a number:1.5.2") == 1)
  local v, w = F.GetVec3(h, "v"), F.GetVec3(h, "w")
  assert(v.x == 0 and v.y == 0 and v.z == 0 and w.x == 0 and w.y == 0)
  assert(expect_logged("GetVec3 error!not three numbers:") == 2)
  assert(F.GetStr(nil, "k") == nil and F.GetInt(nil, "k") == 0 and F.GetChild(nil, "k") == nil)
  assert(expect_logged("holder is null!key=k") == 3)
  Object.DestroyImmediate(go)
end

function T.mersenne_twister_reference_output()
  MT.Initialize(5489)
  assert(MT.ExtractU32() == 3499211612)
  assert(MT.ExtractU32() == 581869302)
  for _ = 3, 9999 do MT.ExtractU32() end
  assert(MT.ExtractU32() == 4123659995, "the 10000th output of the reference generator")
  MT.Initialize(5489)
  assert(MT.ExtractU32() == 3499211612, "seeding again starts over")
end

function T.truth_values()
  local cases = {{0, false}, {1, true}, {-3, true}, {2, true}}
  for _, c in ipairs(cases) do assert(Acc.intToBool(c[1]) == c[2], c[1]) end
  assert(Acc.boolToInt(true) == 1 and Acc.boolToInt(false) == 0)
  assert(Acc.NULL == nil)
  Acc.LogError("a script error report")
  assert(expect_logged("a script error report") == 1, "without a Lua state owner the report goes to the log")
end

return T
