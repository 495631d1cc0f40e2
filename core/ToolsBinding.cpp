// The scripts' face of the tools: DorvFramework.Tools, FileTool, Velk.FileToolFunction, Velk.Util,
// Velk.OldPrjAdapter.UtilEx and Velk.OldPrjAdapter.PlatformAdapter. Bytes cross as Lua strings.
#include <climits>
#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "core/Format.h"
#include "core/Tools.h"
#include "engine/lua/LuaBinder.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"

namespace Velk {
namespace {

// A value the conversions take: nil, a truth value, a number or a text. Anything else is a bad argument.
struct ConvertibleArg {
  ScriptValue value;
};

}  // namespace
}  // namespace Velk

template <>
struct engine::LuaValue<Velk::ConvertibleArg> {
  static constexpr const char* kLuaType = "boolean | number | string | nil";
  static void Push(lua_State* L, const Velk::ConvertibleArg&) { lua_pushnil(L); }
  static bool Is(lua_State* L, int idx) {
    int t = lua_type(L, idx);
    return t == LUA_TNONE || t == LUA_TNIL || t == LUA_TBOOLEAN || t == LUA_TNUMBER || t == LUA_TSTRING;
  }
  static Velk::ConvertibleArg Check(lua_State* L, int idx) {
    switch (lua_type(L, idx)) {
      case LUA_TNONE:
      case LUA_TNIL: return {};
      case LUA_TBOOLEAN: return {lua_toboolean(L, idx) != 0};
      case LUA_TNUMBER: return {static_cast<double>(lua_tonumber(L, idx))};
      case LUA_TSTRING: return {LuaValue<std::string>::Check(L, idx)};
      default: LuaThrowArg(L, idx, "number or string");
    }
  }
};

namespace Velk {
namespace {

using DorvFramework::Tools;
using engine::LuaByteBuffer;

// ---- DorvFramework.Tools ----

// A script value as the composite format takes it: nil as nothing, truth values as True and False, a whole
// number within the 32-bit range (64-bit beyond it) as an integer, so that D and X apply to it, any other
// number as a real, anything else as the text tostring gives it.
Kestra::FormatArg FormatValue(lua_State* L, int idx) {
  Kestra::FormatArg a;
  switch (lua_type(L, idx)) {
    case LUA_TNONE:
    case LUA_TNIL: return a;
    case LUA_TBOOLEAN: a.text = lua_toboolean(L, idx) ? "True" : "False"; return a;
    case LUA_TNUMBER: {
      double d = lua_tonumber(L, idx);
      if (d == std::floor(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0 && !(d == 0 && std::signbit(d))) {
        a.kind = Kestra::FormatArg::Kind::Signed;
        a.i = static_cast<long long>(d);
        a.bytes = a.i >= INT32_MIN && a.i <= INT32_MAX ? 4 : 8;
      } else {
        a.kind = Kestra::FormatArg::Kind::Real;
        a.d = d;
      }
      return a;
    }
    case LUA_TSTRING: a.owned = engine::LuaValue<std::string>::Check(L, idx); return a;
    default: {
      lua_getglobal(L, "tostring");
      lua_pushvalue(L, idx);
      if (lua_pcall(L, 1, 1, 0) != 0) {  // a __tostring that fails
        std::string why = lua_tostring(L, -1) ? lua_tostring(L, -1) : "tostring failed";
        lua_pop(L, 1);
        throw engine::LuaArgError(why);
      }
      size_t n = 0;
      const char* s = lua_tolstring(L, -1, &n);
      a.owned = s ? std::string(s, n) : std::string();
      lua_pop(L, 1);
      return a;
    }
  }
}

// formatString(format, arg0 [, arg1 [, arg2]]) or formatString(format, {args...}); a table without a
// metatable is the argument list, a vector or colour is one argument. A malformed format is a script error.
int FormatString(lua_State* L) {
  return engine::lua_detail::Guard(L, [](lua_State* s) {
    std::string format = engine::LuaValue<std::string>::Check(s, 1);
    std::vector<Kestra::FormatArg> args;
    int top = lua_gettop(s);
    if (top == 2 && lua_type(s, 2) == LUA_TTABLE && !lua_getmetatable(s, 2)) {
      int n = static_cast<int>(lua_objlen(s, 2));
      for (int i = 1; i <= n; ++i) {
        lua_rawgeti(s, 2, i);
        args.push_back(FormatValue(s, -1));
        lua_pop(s, 1);
      }
    } else {
      if (top == 2 && lua_type(s, 2) == LUA_TTABLE) lua_pop(s, 1);  // the metatable lua_getmetatable pushed
      for (int i = 2; i <= top; ++i) args.push_back(FormatValue(s, i));
    }
    std::string out = Tools::formatString(format, args);
    lua_pushlstring(s, out.data(), out.size());
    return 1;
  });
}

// ---- FileTool and Velk.FileToolFunction ----

std::optional<LuaByteBuffer> ToolReadFile(std::string path) { return LuaByteBuffer::Of(FileTool::ReadFile(path)); }
bool ToolWriteFile(std::optional<LuaByteBuffer> data, std::string path) {
  if (!data) return FileTool::WriteFile(nullptr, path);
  std::vector<uint8_t> bytes = data->ToVector();
  return FileTool::WriteFile(&bytes, path);
}
void FunctionWriteFile(std::string path, std::optional<LuaByteBuffer> data) { ToolWriteFile(std::move(data), path); }

// ---- Velk.Util ----

int UtilInt(ConvertibleArg o) { return Util::Int(o.value); }
long long UtilLong(ConvertibleArg o) { return Util::Long(o.value); }
float UtilFloat(ConvertibleArg o) { return Util::Float(o.value); }
int RandomInt(int min, int max) { return Util::Random(min, max); }
float RandomReal(float min, float max) { return Util::Random(min, max); }
// The failure reaches the script as an error with the message, as the caller asked for the digest.
std::string Md5File(std::string file) {
  std::string error;
  std::string digest = Util::md5file(file, &error);
  if (!error.empty()) throw std::runtime_error(error);
  return digest;
}
void BeginSample(std::string) {}
void EndSample() {}
bool CheckEnvironment() { return Util::CheckEnvironment(); }

}  // namespace

KESTRA_LUA_BINDING(engine::LuaBinder::kFramework) {
  engine::LuaClass<Tools>(L, "DorvFramework.Tools")
      .RawStatic("formatString", &FormatString)
      .StaticMethod("setLayerRecursively", &Tools::setLayerRecursively)
      .StaticMethod("ColorToBBCode", &Tools::ColorToBBCode)
      .StaticMethod("isDisLonger", &Tools::isDisLonger)
      .StaticMethod("GetPathFileName", &Tools::GetPathFileName)
      .StaticMethod("GetPathForder", &Tools::GetPathForder)
      .StaticMethod("FindChildPath", &Tools::FindChildPath)
      .StaticMethod("IsWholeWordMatch", &Tools::IsWholeWordMatch)
      .StaticMethod("GetWholeWordMatchCount", &Tools::GetWholeWordMatchCount);

  engine::LuaClass<FileTool>(L, "FileTool")
      .StaticMethod("ReadFile", &ToolReadFile)
      .StaticMethod("WriteFile", &ToolWriteFile)
      .StaticMethod("MoveFile", &FileTool::MoveFile)
      .StaticMethod("RemoveFile", &FileTool::RemoveFile)
      .StaticMethod("DeleteFloder", &FileTool::DeleteFloder);
  engine::LuaClass<FileToolFunction>(L, "Velk.FileToolFunction")
      .StaticMethod("WriteFile", &FunctionWriteFile)
      .StaticMethod("ReadFile", &ToolReadFile)
      .StaticMethod("IsExitFile", &FileToolFunction::IsExitFile)
      .StaticMethod("MoveFile", &FileToolFunction::MoveFile)
      .StaticMethod("RemoveFile", &FileToolFunction::RemoveFile)
      .StaticMethod("DeleteFloder", &FileToolFunction::DeleteFloder);

  engine::LuaClass<Util>(L, "Velk.Util")
      .StaticMethod("Int", &UtilInt)
      .StaticMethod("Long", &UtilLong)
      .StaticMethod("Float", &UtilFloat)
      .StaticMethod("Random", &RandomInt)  // whole numbers choose the integer form
      .StaticMethod("Random", &RandomReal)
      .StaticMethod("Uid", &Util::Uid)
      .StaticMethod("GetTime", &Util::GetTime)
      .StaticMethod("Child", &Util::Child)
      .StaticMethod("Peer", &Util::Peer)
      .StaticMethod("md5", &Util::md5)
      .StaticMethod("md5file", &Md5File)
      .StaticMethod("ClearChild", &Util::ClearChild)
      .StaticMethod("ClearMemory", &Util::ClearMemory)
      .StaticMethod("AddClick", &Util::AddClick)
      .StaticMethod("Log", &Util::Log)
      .StaticMethod("LogWarning", &Util::LogWarning)
      .StaticMethod("LogError", &Util::LogError)
      .StaticMethod("BeginSample", &BeginSample)
      .StaticMethod("EndSample", &EndSample)
      .StaticMethod("AddComponent", &Util::AddComponent)
      .StaticMethod("CheckEnvironment", &CheckEnvironment);

  using OldPrjAdapter::PlatformAdapter;
  using OldPrjAdapter::UtilEx;
  engine::LuaClass<UtilEx>(L, "Velk.OldPrjAdapter.UtilEx")
      .StaticMethod("md5Data", &UtilEx::md5Data)
      .StaticMethod("readText", &UtilEx::readText)
      .StaticMethod("getDataPath", &UtilEx::getDataPath)
      .StaticMethod("writeText", &UtilEx::writeText);
  engine::LuaClass<PlatformAdapter>(L, "Velk.OldPrjAdapter.PlatformAdapter")
      .StaticMethod("getTargetPlatform", &PlatformAdapter::getTargetPlatform);
  using P = PlatformAdapter::Platform;
  engine::LuaEnum<P>(L, "Velk.OldPrjAdapter.PlatformAdapter.Platform")
      .Value("PLATFORM_OS_WINDOWS", P::PLATFORM_OS_WINDOWS)
      .Value("PLATFORM_OS_MAC", P::PLATFORM_OS_MAC)
      .Value("PLATFORM_OS_ANDROID", P::PLATFORM_OS_ANDROID)
      .Value("PLATFORM_OS_IPHONE", P::PLATFORM_OS_IPHONE)
      .Value("PLATFORM_OS_IPAD", P::PLATFORM_OS_IPAD);
  // The scripts also reach the adapter by its own name.
  engine::lua_detail::PushPath(L, "Velk.OldPrjAdapter.PlatformAdapter");
  lua_setglobal(L, "PlatformAdapter");
}

}  // namespace Velk
