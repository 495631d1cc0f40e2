/*
 * Gives the static settings their starting values and relays developer commands to the game's
 * scripts. Layer and connection values are plain globals, while lookups by layer name go to the
 * engine. The developer commands share one path: CallDev checks that the game is playing, that a
 * script host exists and that the function can be found, then calls it. Time samples are kept
 * apart from this on a stack, so measurements can nest.
 */
#include "core/AppSettings.h"

#include "core/ScriptHost.h"
#include "engine/core/Application.h"
#include "engine/core/Debug.h"
#include "engine/core/LayerMask.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"

// These are variables, not constants: the script binding gives each one a setter. LayerToName and
// NameToLayer ask the engine and do not read these fields, so changing one here does not change
// their answers.
int Layers::Default = 0;
int Layers::TramsparentFX = 1;
int Layers::Water = 4;
int Layers::UI = 5;
int Layers::QualityScene = 8;
int Layers::QualityRole = 9;
int Layers::ColliderScene = 13;
int Layers::ColliderRole = 14;
int Layers::UIModelShow = 15;

int Layers::GetMask(const std::vector<int>& layers) {
  int mask = 0;
  // Layers 0 and 4 give 1 | 16 = 17. Numbers outside 0 to 31 are skipped, since shifting a 32-bit
  // int by them is undefined; repeats change nothing and an empty list gives 0.
  for (int l : layers)
    if (l >= 0 && l < 32) mask |= 1 << l;
  return mask;
}
int Layers::GetMask(const std::vector<std::string>& layerNames) { return engine::LayerMask::GetMask(layerNames); }
std::string Layers::LayerToName(int layer) { return engine::LayerMask::LayerToName(layer); }
int Layers::NameToLayer(const std::string& name) { return engine::LayerMask::NameToLayer(name); }

std::string AppConst::UserId;
std::string AppConst::SocketAddress;
int AppConst::SocketPort = 0;

namespace Velk {

engine::Ref<engine::GameObject> DevHelper::s_diagnosticsObject;

namespace {
// Calls a script function for the developer tool; false when the game or the function is missing.
bool CallDev(const std::string& function, const std::vector<Kestra::ScriptArg>& args, const char* notRunning,
             const char* noHost, const std::string& notFound) {
  // The checks run in this order so that the log names the first thing missing, and so that host
  // is known to be non-null before FindFunction is called on it.
  if (!engine::Application::isPlaying()) {
    engine::Debug::LogError(notRunning);
    return false;
  }
  Kestra::ScriptHost* host = Kestra::ScriptHost::Current();
  if (!host) {
    engine::Debug::LogError(noHost);
    return false;
  }
  if (!host->FindFunction(function)) {
    engine::Debug::LogError(notFound);
    return false;
  }
  return host->CallFunction(function, args);
}
std::string TableMiss(const std::string& fn) {
  return "DevHelper::CallTableFunc error!LuaFunction not find!!tableName= DevHelper ,functionName= " + fn;
}
}  // namespace

void DevHelper::SendGM(const std::string& gmCmd) {
  CallDev("DevHelper.sendGM", {gmCmd}, "SendGM only can be used when game running",
          "DevHelper::SendGM error!lua manager is null!", "DevHelper::SendGM error!Send gm luafunc get failed!");
}

void DevHelper::DisConnectGameServer() {
  CallDev("DevHelper.DisConnectServer", {}, "DisConnectGameServer only can be used when game running",
          "DevHelper::DisConnectGameServer error!lua manager is null!",
          "DevHelper::DisConnectGameServer error! DisConnectGameServer luafunc get failed!");
}

void DevHelper::EnterFB(const std::string& fbType, const std::string& chapIndex, const std::string& dungeonIndex) {
  CallDev("DevHelper.sendEnterFB", {fbType, chapIndex, dungeonIndex}, "EnterFB only can be used when game running",
          "DevHelper::EnterFB error!lua manager is null!", TableMiss("SendEnterFB"));
}

void DevHelper::SendLeaveFB() {
  CallDev("DevHelper.SendLeaveFB", {}, "SendLeaveFB only can be used when game running",
          "DevHelper::SendLeaveFB error!lua manager is null!", TableMiss("SendLeaveFB"));
}

void DevHelper::OnEnterRoom(const std::string& type, const std::string& room) {
  CallDev("DevHelper.OnEnterRoom", {type, room}, "OnEnterRoom only can be used when game running",
          "DevHelper::OnEnterRoom error!lua manager is null!", TableMiss("OnEnterRoom"));
}

// The four floats travel as two Vector2 values, so the script function receives two arguments,
// start and destination.
void DevHelper::SendTestPathFinding(float start_x, float start_y, float dest_x, float dest_y) {
  // Without a state or the function there is nothing to call: log and return rather than fail.
  CallDev("DevHelper.SendTestPathFinding", {engine::Vector2(start_x, start_y), engine::Vector2(dest_x, dest_y)},
          "SendTestPathFinding only can be used when game running",
          "DevHelper::SendTestPathFinding error!lua manager is null!", TableMiss("SendTestPathFinding"));
}

void DevHelper::CallTableFunc(const std::string&, const std::string&) {}

void DevHelper::BeginTimeSample() { recordTimes.push_back(engine::Time::realtimeSinceStartup()); }

// Samples close in the reverse order of opening. Begin at 10.0, Begin at 10.5 and End at 11.0 give
// 0.5 for the inner pair; End at 12.0 then gives 2.0 for the outer one.
float DevHelper::EndTimeSample() {
  if (recordTimes.empty()) return 0;
  float start = recordTimes.back();
  recordTimes.pop_back();
  return engine::Time::realtimeSinceStartup() - start;
}

engine::GameObject* DevHelper::GetiagnosticsSystemObj() { return s_diagnosticsObject.Get(); }

// The method names are plain strings that the compiler does not compare with the class, so a
// renamed method has to be changed here as well.
KESTRA_REGISTER_TYPE(DevHelper, "Velk.DevHelper", "ScriptBehaviour") {
  type.Methods({"SendGM", "DisConnectGameServer", "EnterFB", "SendLeaveFB", "OnEnterRoom", "SendTestPathFinding",
                "CallTableFunc", "BeginTimeSample", "EndTimeSample", "GetiagnosticsSystemObj"});
}

}  // namespace Velk
