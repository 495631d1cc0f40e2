#pragma once
// An asset identity crosses the script boundary as a "Kestra.AssetID" userdata that owns a copy; bound
// functions take it by value. Include this header before binding a function that takes or returns one.
#include <memory>

#include "assets/AssetID.h"
#include "engine/lua/LuaValue.h"

template <>
struct engine::LuaValue<Kestra::AssetID> {
  static void Push(lua_State* L, const Kestra::AssetID& v) {
    auto copy = std::make_shared<Kestra::AssetID>(v);
    LuaPushPlain(L, copy.get(), &LuaClassOf<Kestra::AssetID>(), copy);
  }
  static bool Is(lua_State* L, int idx) {
    LuaBox* b = LuaToBox(L, idx);
    return b && LuaClassIsA(b->cls, &LuaClassOf<Kestra::AssetID>());
  }
  static Kestra::AssetID Check(lua_State* L, int idx) {
    const Kestra::AssetID* id = LuaCheckPtr<Kestra::AssetID>(L, idx, false);
    if (!id) LuaThrowArg(L, idx, "Kestra.AssetID");
    return *id;
  }
};
