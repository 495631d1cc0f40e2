/*
 * Checks how Lua scripts ask whether a bridge type has a given method or member, with the type
 * given by name, by index or as a type object, and whether an enumeration has a key. The first
 * test fixes the list of types in C++; the others run Lua snippets whose asserts hold the
 * expectations. Class names ignore case, method and member names do not, and a method also counts
 * as a member. A missing or unknown type or name answers false without raising an error, while the
 * enumeration check raises one for wrong arguments.
 */
#include "script/CheckMethodTool.h"

#include <gtest/gtest.h>

#include "support/LuaFixture.h"

namespace {

class CheckMethodToolTest : public kestra_test::LuaTest {};

// The place in this list is the index that the ByIndex calls take, so Kestra.ChannelAgent is 0 and
// Kestra.MaiRequest is 7. Adding a name anywhere but at the end shifts the indices that scripts
// use. Each name must also be known to the type registry.
TEST_F(CheckMethodToolTest, TheBridgeTypesInIndexOrder) {
  const std::vector<std::string> want = {"Kestra.ChannelAgent", "Kestra.DialogManager", "Kestra.LoginData",
                                         "Kestra.UserInfo",     "Kestra.ChargeData",    "Kestra.DeviceTool",
                                         "Kestra.MaiData",      "Kestra.MaiRequest"};
  EXPECT_EQ(Velk::CheckMethodTool::RegistedInLuaClass(), want);
  for (auto& name : want) EXPECT_NE(engine::TypeRegistry::Get().Find(name), nullptr) << name;
}

TEST_F(CheckMethodToolTest, ByName) {
  // The third argument may be a table, nil or left out without changing the answer. The calls with
  // nil, a number or a table in place of a name are not wrapped in pcall, so they must return
  // false; an error would end the script.
  Run(R"(
    local C = CheckMethodTool
    assert(C.CheckHasMethodInClass("Kestra.ChannelAgent", "Login", {}))
    assert(C.CheckHasMethodInClass("Kestra.ChannelAgent", "Login"))
    assert(C.CheckHasMethodInClass("kestra.CHANNELAGENT", "SetMaiCallBack", nil), "the class name ignores case")
    assert(not C.CheckHasMethodInClass("Kestra.ChannelAgent", "login"), "the method name does not")
    assert(not C.CheckHasMethodInClass("Kestra.ChannelAgent", "UserData"), "a property is no method")
    assert(not C.CheckHasMethodInClass("Kestra.NoSuchAgent", "Login"))
    assert(not C.CheckHasMethodInClass(nil, "Login"))
    assert(not C.CheckHasMethodInClass("Kestra.ChannelAgent", nil))
    assert(not C.CheckHasMethodInClass(12, {}))
    -- The program's own classes too, with methods inherited from their bases.
    assert(C.CheckHasMethodInClass("Velk.LuaUIEventFuncs", "registerLuaEvent"))
    assert(C.CheckHasMethodInClass("velk.luaviewbehaviour", "StartCoroutine"))
    assert(C.CheckHasMemberInClass("Velk.LuaUIEventFuncs", "NeedClick"), "a field set in the scene")
    assert(C.CheckHasMemberInClass("Velk.LuaUIEventFuncs", "ClearLuaEvent"))
    assert(not C.CheckHasMethodInClass("Velk.LuaUIEventFuncs", "NeedClick"))

    assert(C.CheckHasMemberInClass("Kestra.LoginData", "customKeyArray"), "a public field")
    assert(C.CheckHasMemberInClass("Kestra.LoginData", "CustomArray"), "a property")
    assert(C.CheckHasMemberInClass("Kestra.LoginData", "SetCustomArray"), "a method is a member")
    assert(C.CheckHasMemberInClass("KESTRA.LOGINDATA", "Token"))
    assert(not C.CheckHasMemberInClass("Kestra.LoginData", "token"))
    assert(not C.CheckHasMemberInClass("Kestra.LoginData", "notNeedPhp"), "private fields are not public members")
    assert(not C.CheckHasMemberInClass("Kestra.Nothing", "Token"))
    assert(not C.CheckHasMemberInClass(nil, nil))
  )");
}

TEST_F(CheckMethodToolTest, ByIndex) {
  // In the members table just the first entry has an explicit index; the rest count up from 1, so
  // showConfirm belongs to type 1 and CurrencyName to type 7. Among the bad indices, 4294967297 is
  // 2^32 + 1 and would turn into the valid index 1 if it were cut to 32 bits, 0.5 would become 0,
  // and the string "0" is not taken as a number.
  Run(R"(
    local C = CheckMethodTool
    -- One member of each of the eight types, at its index.
    local members = {[0] = "PlatData", "showConfirm", "DynamicParams", "RoleCreateTime", "PfKey",
                     "GetBatteryLevel", "Receipt", "CurrencyName"}
    for i = 0, 7 do
      assert(C.CheckHasMemberNameInClassByIndex(i, members[i]), "index " .. i)
      assert(not C.CheckHasMemberNameInClassByIndex(i, members[i]:lower()), "lower case at " .. i)
    end
    assert(C.CheckHasMethodInClassByIndex(0, "GetAgentId", {}))
    assert(C.CheckHasMethodInClassByIndex(1, "showMessage"))
    assert(C.CheckHasMethodInClassByIndex(7, "ToJson", nil))
    assert(not C.CheckHasMethodInClassByIndex(7, "Count"), "a property is no method")
    -- Out of the int range as well: such numbers are never converted.
    for _, bad in ipairs({8, -1, 100, 0.5, "0", 1e10, -1e10, 4294967297, math.huge, -math.huge, 0 / 0}) do
      assert(not C.CheckHasMethodInClassByIndex(bad, "Init"), tostring(bad))
      assert(not C.CheckHasMethodInClassByIndex(bad, "Init", {}), tostring(bad))
      assert(not C.CheckHasMemberNameInClassByIndex(bad, "Init"), tostring(bad))
    end
    assert(not C.CheckHasMethodInClassByIndex(nil, "Init"))
    assert(not C.CheckHasMethodInClassByIndex(0, nil))
  )");
}

TEST_F(CheckMethodToolTest, ByType) {
  // The type is asserted to be there first, because a nil type answers false and would let the
  // negative checks below pass for the wrong reason. Type is a property of the class, so it is
  // found as a member but not as a method.
  Run(R"(
    local C = CheckMethodTool
    local request = Velk.LuaHelper.GetType("Kestra.MaiRequest")
    assert(request ~= nil)
    assert(C.CheckMethod(request, "ToJson"))
    assert(C.CheckMethod(request, "ToString", {}))
    assert(not C.CheckMethod(request, "tojson"))
    assert(not C.CheckMethod(request, "Type"))
    assert(C.CheckMember(request, "Type"))
    assert(C.CheckMember(request, "ToJson"))
    assert(not C.CheckMember(request, "type"))
    assert(not C.CheckMethod(nil, "ToJson"))
    assert(not C.CheckMember(nil, "Type"))
    assert(not C.CheckMember(request, nil))
  )");
}

// The enumeration checks pass on what the runtime raises for a missing or wrong argument.
TEST_F(CheckMethodToolTest, KeysOfAnEnumeration) {
  // A string is looked up among the key names, with case, and a number among the values, where 0
  // and 2 exist and 3 does not. The name of the enumeration as text does not stand in for the
  // enumeration itself. The last three calls need pcall because they raise an error instead of
  // returning false.
  Run(R"(
    local C = CheckMethodTool
    local Mode = Tests.Gadget.Mode
    assert(C.CheckHasKeyInEnum(Mode, "Slow"))
    assert(not C.CheckHasKeyInEnum(Mode, "slow"))
    assert(C.CheckHasKeyInEnum(Mode, 2))
    assert(C.CheckHasKeyInEnum(Mode, 0))
    assert(not C.CheckHasKeyInEnum(Mode, 3))
    assert(not pcall(C.CheckHasKeyInEnum, nil, "Slow"))
    assert(not pcall(C.CheckHasKeyInEnum, "Tests.Gadget.Mode", "Slow"))
    assert(not pcall(C.CheckHasKeyInEnum, Mode, true))
  )");
}

}  // namespace
