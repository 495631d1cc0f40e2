#include "net/NetworkManager.h"

#include <algorithm>
#include <cstdint>
#include <thread>

#include "engine/core/Debug.h"
#include "engine/core/TypeRegistry.h"
#include "net/SocketClient.h"

KESTRA_REGISTER_TYPE(Velk::NetworkManager, "Velk.NetworkManager", "ScriptBehaviour") {
  type.Field("m_recvCfgList", &Velk::NetworkManager::m_recvCfgList);
  type.Methods({"connectAsyn", "send", "disconnect", "setConnectHandler", "setDisconnectHandler", "setRecvHandler",
                "SetEncrypKey", "OnInit", "Unload"});
}

namespace Velk {

std::mutex NetworkManager::m_lockObject;

// The I/O thread that runs every socket of this manager.
struct NetworkManager::Io {
  asio::io_context context;
  asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(context);
  std::thread thread{[this] { context.run(); }};

  ~Io() {
    work.reset();  // run() returns once the closed sockets' handlers have finished
    if (thread.joinable()) thread.join();
  }
};

NetworkManager::NetworkManager() = default;

NetworkManager::~NetworkManager() { Shutdown(); }

void NetworkManager::Awake() {
  GameSingleton<NetworkManager>::Awake();
  // The dictionary keeps no order of its own: the keys are walked smallest first, so the budget is that of
  // the smallest backlog key above the queue's length.
  keys.clear();
  for (const auto& [k, v] : m_recvCfgList) keys.push_back(k);
  std::sort(keys.begin(), keys.end());
}

void NetworkManager::OnDestroy() {
  Shutdown();
  GameSingleton<NetworkManager>::OnDestroy();
}

void NetworkManager::Shutdown() {
  // Clients forget the manager under their own locks, so no socket thread queues an event past this.
  for (auto& c : m_SocketList) c->Close();
  {
    std::lock_guard lock(m_lockObject);
    m_ConnectEvent.clear();
  }
  m_ConnectFunc = nullptr;
  m_DisConnectFunc = nullptr;
  m_RecvFunc = nullptr;
  std::vector<std::shared_ptr<SocketClient>> clients = std::move(m_SocketList);
  m_SocketList.clear();
  m_Sockets.clear();
  io_.reset();  // joins the I/O thread; its handlers held the last other references
  clients.clear();
}

uint32_t NetworkManager::connectAsyn(const std::string& ip, int port, int timeout) {
  if (!io_) io_ = std::make_unique<Io>();
  // Ids count up for the manager's lifetime (0 is never used), so no two connections share one.
  uint32_t id = ++lastNetId_;
  if (id == 0) id = ++lastNetId_;
  auto client = std::make_shared<SocketClient>(io_->context, id);
  client->OnRegister(this, maxFrameBytes_);
  m_Sockets[id] = client;
  m_SocketList.push_back(client);
  return client->ConnectServer(ip, port, timeout);
}

bool NetworkManager::send(uint32_t netId, int msgType, std::span<const uint8_t> data, int dataLength) {
  auto it = m_Sockets.find(netId);
  if (it == m_Sockets.end()) return false;
  return it->second->WriteMessage(msgType, data, dataLength);
}

void NetworkManager::disconnect(uint32_t net_id) {
  auto it = m_Sockets.find(net_id);
  if (it != m_Sockets.end()) it->second->Disconnected();
}

size_t NetworkManager::QueuedCount(uint32_t netId) const {
  auto it = m_Sockets.find(netId);
  return it == m_Sockets.end() ? 0 : it->second->QueuedCount();
}

void NetworkManager::AddEvent(const ConnectEvent& e) {
  std::lock_guard lock(m_lockObject);
  m_ConnectEvent.push_back(e);
}

size_t NetworkManager::BudgetFor(size_t count) const {
  for (int key : keys) {
    if (key > 0 && static_cast<size_t>(key) > count) {
      auto it = m_recvCfgList.find(key);
      int budget = it == m_recvCfgList.end() ? 0 : it->second;
      return budget > 0 ? static_cast<size_t>(budget) : 0;  // 0 or below: nothing this frame
    }
  }
  return kUnlimited;  // no key above the backlog
}

void NetworkManager::DispatchMessages(SocketClient& c) {
  size_t budget = BudgetFor(c.QueuedCount());
  if (budget == 0) {
    // A connection that has ended would never report it while the budget holds its messages back: its
    // disconnect goes out now and the held messages with it.
    if (c.closed()) c.Disconnected();
    return;
  }
  // One lock for the frame's share of the queue; a message taken here but not yet handed out is dropped
  // if a handler closes the client, as Close drops the queue.
  std::vector<OldPrjAdapter::MsgReader>& batch = batch_;
  batch.clear();
  c.TakeMessages(batch, budget);
  for (OldPrjAdapter::MsgReader& msg : batch) {
    if (c.dropped()) break;  // disconnected by a handler: no further messages this frame
    int msgId = msg.ReadUInt16();
    msg.ReadUInt16();  // unused word
    OldPrjAdapter::MsgHandler::SetRecvMsg(std::move(msg));
    std::shared_ptr<const RecvFunc> recv = m_RecvFunc;
    if (!recv) continue;
    try {
      (*recv)(msgId, c.net_id());
    } catch (const std::exception& e) {
      engine::Debug::LogError(std::string("NetworkManager recv handler error!") + e.what());
    }
  }
  batch.clear();
}

void NetworkManager::Update() {
  // Handlers may connect, disconnect or send: walk a copy of the list, holding each client alive.
  std::vector<std::shared_ptr<SocketClient>> clients = m_SocketList;
  for (auto& c : clients) DispatchMessages(*c);

  std::vector<ConnectEvent> events;
  {
    std::lock_guard lock(m_lockObject);
    events.swap(m_ConnectEvent);
  }
  // Taken out of the list first: a handler that connects may queue new events (for the next frame).
  for (const ConnectEvent& e : events) {
    try {
      if (e.eve == ConnectEvent::Disconnect) {
        m_Sockets.erase(e.netId);
        std::erase_if(m_SocketList, [&](const std::shared_ptr<SocketClient>& c) { return c->net_id() == e.netId; });
        if (std::shared_ptr<const DisConnectFunc> f = m_DisConnectFunc) (*f)(e.netId);
      } else if (std::shared_ptr<const ConnectFunc> f = m_ConnectFunc) {
        (*f)(e.suc ? 1 : 0, e.conHandle, e.netId);
      }
    } catch (const std::exception& ex) {
      engine::Debug::LogError(std::string("NetworkManager event handler error!") + ex.what());
    }
  }
}

}  // namespace Velk
