// The scripts' face of the network manager: connections, sends, and the three handlers as Lua functions
// (connect: success 1 or 0, handle, netId; disconnect: netId; receive: message id, netId).
#include "engine/lua/LuaBinder.h"
#include "engine/lua/LuaClass.h"
#include "net/NetworkManager.h"
#include "script/LuaHelper.h"

namespace Velk {
namespace {

bool Send(NetworkManager* m, uint32_t netId, int msgType, engine::LuaByteBuffer data, int dataLength) {
  const auto* p = reinterpret_cast<const uint8_t*>(data.bytes.data());
  return m->send(netId, msgType, std::span<const uint8_t>(p, data.bytes.size()), dataLength);
}

// The scripts reach the network manager through the script helper too.
KESTRA_REGISTRATION_STEP {
  LuaHelper::RegisterService(LuaHelper::Service::NetManager, [] { return NetworkManager::Singleton(); });
}

}  // namespace

KESTRA_LUA_BINDING(engine::LuaBinder::kFramework + 10) {
  engine::LuaClass<NetworkManager>(L, "Velk.NetworkManager")
      .Base<engine::ScriptBehaviour>()
      .StaticMethod("Singleton", &NetworkManager::Singleton)
      .Method("connectAsyn", &NetworkManager::connectAsyn)
      .Method("send", &Send)
      .Method("disconnect", &NetworkManager::disconnect)
      .Method("setConnectHandler", &NetworkManager::setConnectHandler)
      .Method("setDisconnectHandler", &NetworkManager::setDisconnectHandler)
      .Method("setRecvHandler", &NetworkManager::setRecvHandler)
      .Method("SetEncrypKey", &NetworkManager::SetEncrypKey)
      .Method("OnInit", &NetworkManager::OnInit)
      .Method("Unload", &NetworkManager::Unload);
}

}  // namespace Velk
