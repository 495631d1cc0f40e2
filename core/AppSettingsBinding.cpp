// The scripts' face of the settings: Layers, AppConst and the developer helper Velk.DevHelper.
#include "core/AppSettings.h"
#include "engine/lua/LuaBinder.h"
#include "engine/lua/LuaClass.h"

namespace {

// Layers.GetMask of a list of layer numbers or of layer names (chosen by its first element).
int GetMask(lua_State* L) {
  return engine::lua_detail::Guard(L, [](lua_State* s) {
    if (lua_type(s, 1) != LUA_TTABLE) engine::LuaThrowArg(s, 1, "table");
    // Element 1 is read raw, so no metamethod runs, and it is popped once its type is known, which
    // leaves the stack as it was for the checks below.
    lua_rawgeti(s, 1, 1);
    // lua_type tells a real string from a number, where lua_isstring would accept both. {8, 9}
    // takes the number overload and gives 256 + 512 = 768. An empty table has nil here and takes
    // the number path too.
    bool names = lua_type(s, -1) == LUA_TSTRING;
    lua_pop(s, 1);
    int mask = names ? Layers::GetMask(engine::LuaValue<std::vector<std::string>>::Check(s, 1))
                     : Layers::GetMask(engine::LuaValue<std::vector<int>>::Check(s, 1));
    lua_pushnumber(s, mask);
    return 1;
  });
}

// The field's address is a template argument, so each field gets its own plain function with no
// captured state. The variable is read at call time, so scripts see changes made later in C++.
template <int* Field>
int GetInt() {
  return *Field;
}
template <int* Field>
void SetInt(int v) {
  *Field = v;
}
template <std::string* Field>
std::string GetText() {
  return *Field;
}
// The text arrives by value, so it can be moved into the global instead of being copied again.
template <std::string* Field>
void SetText(std::string v) {
  *Field = std::move(v);
}

}  // namespace

KESTRA_LUA_BINDING(engine::LuaBinder::kFramework) {
  // Both template arguments in a property line must name the same field, or a script's write would
  // land in a different variable from its read. GetMask is bound raw because it has to inspect its
  // table to choose between the two C++ overloads.
  engine::LuaClass<Layers>(L, "Layers")
      .StaticProperty("Default", &GetInt<&Layers::Default>, &SetInt<&Layers::Default>)
      .StaticProperty("TramsparentFX", &GetInt<&Layers::TramsparentFX>, &SetInt<&Layers::TramsparentFX>)
      .StaticProperty("Water", &GetInt<&Layers::Water>, &SetInt<&Layers::Water>)
      .StaticProperty("UI", &GetInt<&Layers::UI>, &SetInt<&Layers::UI>)
      .StaticProperty("QualityScene", &GetInt<&Layers::QualityScene>, &SetInt<&Layers::QualityScene>)
      .StaticProperty("QualityRole", &GetInt<&Layers::QualityRole>, &SetInt<&Layers::QualityRole>)
      .StaticProperty("ColliderScene", &GetInt<&Layers::ColliderScene>, &SetInt<&Layers::ColliderScene>)
      .StaticProperty("ColliderRole", &GetInt<&Layers::ColliderRole>, &SetInt<&Layers::ColliderRole>)
      .StaticProperty("UIModelShow", &GetInt<&Layers::UIModelShow>, &SetInt<&Layers::UIModelShow>)
      .RawStatic("GetMask", &GetMask)
      .StaticMethod("LayerToName", &Layers::LayerToName)
      .StaticMethod("NameToLayer", &Layers::NameToLayer);

  engine::LuaClass<AppConst>(L, "AppConst")
      .StaticProperty("UserId", &GetText<&AppConst::UserId>, &SetText<&AppConst::UserId>)
      .StaticProperty("SocketAddress", &GetText<&AppConst::SocketAddress>, &SetText<&AppConst::SocketAddress>)
      .StaticProperty("SocketPort", &GetInt<&AppConst::SocketPort>, &SetInt<&AppConst::SocketPort>);

  using Velk::DevHelper;
  // The commands and time samples are instance methods, so a script needs a DevHelper object to
  // call them.
  engine::LuaClass<DevHelper>(L, "Velk.DevHelper")
      .Base<engine::ScriptBehaviour>()
      .StaticMethod("Singleton", &DevHelper::Singleton)
      .StaticMethod("GetiagnosticsSystemObj", &DevHelper::GetiagnosticsSystemObj)
      .Method("SendGM", &DevHelper::SendGM)
      .Method("DisConnectGameServer", &DevHelper::DisConnectGameServer)
      .Method("EnterFB", &DevHelper::EnterFB)
      .Method("SendLeaveFB", &DevHelper::SendLeaveFB)
      .Method("OnEnterRoom", &DevHelper::OnEnterRoom)
      .Method("SendTestPathFinding", &DevHelper::SendTestPathFinding)
      .Method("CallTableFunc", &DevHelper::CallTableFunc)
      .Method("BeginTimeSample", &DevHelper::BeginTimeSample)
      .Method("EndTimeSample", &DevHelper::EndTimeSample);
}
