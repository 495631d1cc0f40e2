/*
 * Binds the existence checks for scripts, with thin wrappers between the Lua arguments and
 * CheckMethodTool. Class, method, member and index arguments arrive as AnyArg, which keeps a
 * string or a number and drops everything else. The wrappers pass on the text as an optional, or
 * the number through IndexOf, so an unusable argument turns into a plain false. The wrappers
 * ending in 3 drop their last argument and call the shorter form.
 */
#include <cmath>

#include "engine/lua/LuaBinder.h"
#include "engine/lua/LuaClass.h"
#include "script/CheckMethodTool.h"

namespace Velk {
namespace {
// Any script value: the checks answer false for what they cannot use instead of raising.
struct AnyArg {
  // At most one of the two is set; both stay empty for nil, tables and other kinds.
  std::optional<std::string> text;
  std::optional<double> number;
};
}  // namespace
}  // namespace Velk

// A specialisation must stand in a namespace that encloses engine, hence the closed Velk blocks
// around it. It also has to come before the bindings below, which make use of LuaValue for AnyArg.
template <>
struct engine::LuaValue<Velk::AnyArg> {
  static void Push(lua_State* L, const Velk::AnyArg&) { lua_pushnil(L); }
  // Accepts everything, nil included, so the type test never rejects an argument; Check sorts out
  // what is usable.
  static bool Is(lua_State*, int) { return true; }
  static Velk::AnyArg Check(lua_State* L, int idx) {
    Velk::AnyArg a;
    // lua_type reports the real type, with no conversion between strings and numbers. A script's
    // "5" is therefore text and no index, and the number 5 is no class name.
    if (lua_type(L, idx) == LUA_TSTRING) a.text = LuaValue<std::string>::Check(L, idx);
    if (lua_type(L, idx) == LUA_TNUMBER) a.number = lua_tonumber(L, idx);
    return a;
  }
};

namespace Velk {
namespace {
// An index that is not a whole number in range is no index of the list. The range is checked first: a
// number outside it (1e10, infinity, NaN) converted to int is undefined.
int IndexOf(const AnyArg& a) {
  if (!a.number) return -1;
  double d = *a.number;
  // With 8 listed types, 3 gives 3 while 2.5 and -1 give -1. The bound lets 8 itself through,
  // which converts cleanly and which TypeAt then answers with null.
  if (!(d >= 0 && d <= static_cast<double>(CheckMethodTool::RegistedInLuaClass().size())) || d != std::floor(d)) return -1;
  return static_cast<int>(d);
}
bool HasMethodInClass(AnyArg cls, AnyArg method) { return CheckMethodTool::CheckHasMethodInClass(cls.text, method.text); }
bool HasMethodInClass3(AnyArg cls, AnyArg method, AnyArg) { return HasMethodInClass(cls, method); }
bool HasMethodByIndex(AnyArg index, AnyArg method) {
  return CheckMethodTool::CheckHasMethodInClassByIndex(IndexOf(index), method.text);
}
bool HasMethodByIndex3(AnyArg index, AnyArg method, AnyArg) { return HasMethodByIndex(index, method); }
bool Method(const engine::TypeInfo* type, AnyArg method) { return CheckMethodTool::CheckMethod(type, method.text); }
bool Method3(const engine::TypeInfo* type, AnyArg method, AnyArg) { return Method(type, method); }
bool HasMemberInClass(AnyArg cls, AnyArg member) { return CheckMethodTool::CheckHasMemberInClass(cls.text, member.text); }
bool HasMemberByIndex(AnyArg index, AnyArg member) {
  return CheckMethodTool::CheckHasMemberNameInClassByIndex(IndexOf(index), member.text);
}
bool Member(const engine::TypeInfo* type, AnyArg member) { return CheckMethodTool::CheckMember(type, member.text); }
// Unlike the checks above, this and KeyByValue take typed arguments. They are bound under one name
// with the same argument count, so the type of the second argument is what tells them apart.
bool KeyByName(std::map<std::string, double> e, std::string name) { return CheckMethodTool::CheckHasKeyInEnum(e, name); }
bool KeyByValue(std::map<std::string, double> e, double value) { return CheckMethodTool::CheckHasKeyInEnum(e, value); }
}  // namespace

KESTRA_LUA_BINDING(engine::LuaBinder::kFramework) {
  engine::LuaClass<CheckMethodTool>(L, "CheckMethodTool")
      .StaticMethod("CheckHasMethodInClass", &HasMethodInClass)
      .StaticMethod("CheckHasMethodInClass", &HasMethodInClass3)
      .StaticMethod("CheckHasMethodInClassByIndex", &HasMethodByIndex)
      .StaticMethod("CheckHasMethodInClassByIndex", &HasMethodByIndex3)
      .StaticMethod("CheckMethod", &Method)
      .StaticMethod("CheckMethod", &Method3)
      .StaticMethod("CheckHasMemberInClass", &HasMemberInClass)
      .StaticMethod("CheckHasMemberNameInClassByIndex", &HasMemberByIndex)
      .StaticMethod("CheckMember", &Member)
      .StaticMethod("CheckHasKeyInEnum", &KeyByName)
      .StaticMethod("CheckHasKeyInEnum", &KeyByValue);
}

}  // namespace Velk
