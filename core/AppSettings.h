#pragma once
// Small static holders read across the client: scene layer numbers, the connection settings the login flow
// fills in, the run-time switches, and the developer helper through which a tool pokes the game's scripts.
#include <string>
#include <vector>

#include "core/Singleton.h"
#include "engine/core/GameObject.h"

// The scene's layer numbers.
class Layers {
 public:
  static int Default;
  static int TramsparentFX;
  static int Water;
  static int UI;
  static int QualityScene;
  static int QualityRole;
  static int ColliderScene;
  static int ColliderRole;
  static int UIModelShow;

  static int GetMask(const std::vector<int>& layers);
  static int GetMask(const std::vector<std::string>& layerNames);
  static std::string LayerToName(int layer);
  static int NameToLayer(const std::string& name);
};

class AppConst {
 public:
  static std::string UserId;
  static std::string SocketAddress;
  static int SocketPort;
};

class RunTimeDetails {
 public:
  static constexpr bool IsEditor = false;
  static constexpr bool SimulateAssetBundle = false;
  static constexpr bool FullResPlayer = false;
};

namespace Velk {

class DevHelper : public GameSingleton<DevHelper> {
 public:
  std::vector<float> recordTimes;  // a stack of real-time samples, seconds

  void SendGM(const std::string& gmCmd);
  void DisConnectGameServer();
  void EnterFB(const std::string& fbType, const std::string& chapIndex, const std::string& dungeonIndex);
  void SendLeaveFB();
  void OnEnterRoom(const std::string& type, const std::string& room);
  void SendTestPathFinding(float start_x, float start_y, float dest_x, float dest_y);
  void CallTableFunc(const std::string& tableName, const std::string& funcName);
  void BeginTimeSample();
  // The time since the latest open sample, which it closes; 0 when none is open.
  float EndTimeSample();
  static engine::GameObject* GetiagnosticsSystemObj();
  // The diagnostics object the boot component keeps (GameBoot::s_DiagnosticsSystem refers to this holder).
  static engine::Ref<engine::GameObject> s_diagnosticsObject;
};

}  // namespace Velk
