// The script functions that the core services call by name, as the Lua reference lists them.
#include "engine/lua/LuaApi.h"

namespace Velk {
namespace {

// Shared by every row below, so the table marks all its entries as hooks in one place.
constexpr engine::LuaGlobalDoc::Kind kHook = engine::LuaGlobalDoc::Kind::Hook;
constexpr const char* kDev = "Developer hooks";
// Each row pairs the exact name, dotted for a member of a Lua table, with its parameter list as
// text. The rows only describe the functions: renaming one here does not rename the Lua function.
constexpr engine::LuaGlobalDoc kCoreHooks[] = {
    {kHook, "logError", "(message: string)", "receives the errors that native code reports to the scripts", "Hooks"},
    {kHook, "DevHelper.sendGM", "(command: string)", "a game-master command from the developer tools", kDev},
    {kHook, "DevHelper.DisConnectServer", "()", "the developer tools ask to drop the game-server connection", kDev},
    {kHook, "DevHelper.sendEnterFB", "(type: string, chapter: string, dungeon: string)", "enter an instance", kDev},
    {kHook, "DevHelper.SendLeaveFB", "()", "leave the instance", kDev},
    {kHook, "DevHelper.OnEnterRoom", "(type: string, room: string)", "enter a room", kDev},
    {kHook, "DevHelper.SendTestPathFinding", "(start: Vector2, destination: Vector2)", "a path-finding test", kDev},
};
// The table has static storage, so pointers into it stay valid until the program ends.
KESTRA_LUA_GLOBALS(kCoreHooks);

}  // namespace
}  // namespace Velk
