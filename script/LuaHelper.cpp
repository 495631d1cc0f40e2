#include "script/LuaHelper.h"

#include <map>

#include "assets/ResourceManager.h"
#include "engine/core/Debug.h"

namespace Velk {

namespace {
std::map<LuaHelper::Service, LuaHelper::Lookup>& Services() {
  // The resource manager lives in a layer below this one, so its lookup is known from the start.
  static std::map<LuaHelper::Service, LuaHelper::Lookup> s = {
      {LuaHelper::Service::ResManager, []() -> engine::Object* { return ResourceManager::Singleton(); }}};
  return s;
}
engine::Object* Find(LuaHelper::Service s) {
  auto it = Services().find(s);
  return it != Services().end() && it->second ? it->second() : nullptr;
}
}  // namespace

void LuaHelper::RegisterService(Service s, Lookup lookup) { Services()[s] = std::move(lookup); }

const engine::TypeInfo* LuaHelper::GetType(const std::string& className) {
  return engine::TypeRegistry::Get().Find(className);
}

engine::Object* LuaHelper::GetPanelManager() { return Find(Service::PanelManager); }
engine::Object* LuaHelper::GetResManager() { return Find(Service::ResManager); }
engine::Object* LuaHelper::GetNetManager() { return Find(Service::NetManager); }

std::function<void()> LuaHelper::Action(engine::LuaFunctionRef func) {
  if (!func) return {};
  return [func] { func.Call(); };
}

uikit::VoidDelegate LuaHelper::VoidDelegate(engine::LuaFunctionRef func) {
  if (!func) return {};
  return [func](engine::GameObject* go) { func.Call(go); };
}

void LuaHelper::OnCallLuaFunc(const engine::LuaByteBuffer& buffer, engine::LuaFunctionRef func) {
  if (func) func.Call(buffer);
  engine::Debug::LogWarning("OnCallLuaFunc length:>>" + std::to_string(buffer.bytes.size()));
}

void LuaHelper::OnJsonCallFunc(const std::string& data, engine::LuaFunctionRef func) {
  // The payload may carry account data: the log shows its length only.
  engine::Debug::LogWarning("OnJsonCallback data:>> lenght:>>" + std::to_string(CharLength(data)));
  if (func) func.Call(data);
}

size_t LuaHelper::CharLength(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s) {
    if ((c & 0xC0) == 0x80) continue;  // continuation byte
    n += c >= 0xF0 ? 2 : 1;            // four-byte sequences are two UTF-16 units
  }
  return n;
}

}  // namespace Velk
