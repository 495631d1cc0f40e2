#pragma once
// The game's server connections: any number of SocketClients keyed by connection id. Socket threads queue
// complete messages on their client and connect/disconnect events here (under m_lockObject); Update hands
// both to the script handlers on the main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Component.h"
#include "core/SerializableDictionary.h"
#include "core/Singleton.h"
#include "net/FrameReassembler.h"
#include "net/MsgHandler.h"

namespace Velk {

class SocketClient;

// The per-frame dispatch budget by backlog: backlog key to the number of messages a frame may hand out.
class NetworkManagerDic : public Pellux::SerializableDictionary<int, int> {};

struct ConnectEvent {
  enum Kind { Connect = 0, Disconnect = 1 };
  Kind eve = Connect;
  bool suc = false;
  uint32_t conHandle = 0;
  uint32_t netId = 0;
};

class NetworkManager : public GameSingleton<NetworkManager> {
 public:
  // Script handlers; they become Lua functions with the same arguments.
  using ConnectFunc = std::function<void(int suc, uint32_t handle, uint32_t netId)>;
  using DisConnectFunc = std::function<void(uint32_t netId)>;
  using RecvFunc = std::function<void(int msgId, uint32_t netId)>;

  NetworkManager();
  ~NetworkManager() override;

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  uint32_t connectAsyn(const std::string& ip, int port, int timeout);
  bool send(uint32_t netId, int msgType, std::span<const uint8_t> data, int dataLength);
  void disconnect(uint32_t net_id);
  // A handler may replace or clear any handler, its own included, while it runs; an empty one clears.
  void setConnectHandler(ConnectFunc f) { m_ConnectFunc = Hold(std::move(f)); }
  void setDisconnectHandler(DisConnectFunc f) { m_DisConnectFunc = Hold(std::move(f)); }
  void setRecvHandler(RecvFunc f) { m_RecvFunc = Hold(std::move(f)); }
  void SetEncrypKey(uint32_t, const std::string&) {}
  void OnInit() {}
  void Unload() {}

  // The largest frame accepted from the server (bytes after the length field), for connections made
  // after the call; a longer one, or one shorter than its header, ends the connection.
  void SetMaxFrameBytes(uint32_t n) { maxFrameBytes_ = n; }
  uint32_t maxFrameBytes() const { return maxFrameBytes_; }
  size_t ConnectionCount() const { return m_SocketList.size(); }
  // Messages received on a connection and not yet handed to the receive handler.
  size_t QueuedCount(uint32_t netId) const;

  // Socket threads: queues an event for the next Update.
  void AddEvent(const ConnectEvent& e);

  NetworkManagerDic m_recvCfgList;

 private:
  struct Io;
  static constexpr size_t kUnlimited = SIZE_MAX;
  size_t BudgetFor(size_t count) const;
  void DispatchMessages(SocketClient& c);
  void Shutdown();

  static std::mutex m_lockObject;

  // Each call holds its handler, so a handler that replaces itself is not freed while it runs.
  template <class F>
  static std::shared_ptr<const F> Hold(F f) {
    return f ? std::make_shared<const F>(std::move(f)) : nullptr;
  }

  std::vector<int> keys;
  std::shared_ptr<const ConnectFunc> m_ConnectFunc;
  std::shared_ptr<const DisConnectFunc> m_DisConnectFunc;
  std::shared_ptr<const RecvFunc> m_RecvFunc;
  std::unique_ptr<Io> io_;  // destroyed after the clients that use it
  std::unordered_map<uint32_t, std::shared_ptr<SocketClient>> m_Sockets;
  std::vector<std::shared_ptr<SocketClient>> m_SocketList;
  std::vector<ConnectEvent> m_ConnectEvent;
  std::vector<OldPrjAdapter::MsgReader> batch_;  // the messages being handed out, reused across frames
  uint32_t lastNetId_ = 0;
  uint32_t maxFrameBytes_ = FrameReassembler::kMaxFrameBytes;
};

}  // namespace Velk
