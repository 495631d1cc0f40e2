#include "assets/ObbController.h"

#include <nlohmann/json.hpp>

#include <memory>

#include "assets/StreamingAssets.h"
#include "engine/core/Application.h"
#include "engine/core/Debug.h"
#include "engine/platform/PackageReader.h"

namespace Velk {

namespace {
std::unique_ptr<ObbConfigs> g_configs;
std::string g_downloadUrl;

template <class T>
void Take(const nlohmann::json& j, const char* key, T& out) {
  if (j.contains(key)) out = j[key].get<T>();
}
}  // namespace

const ObbConfigs& ObbConfigs::Get() {
  if (g_configs) return *g_configs;
  if (Kestra::StreamingAssets::Existed(kFileName)) {
    try {
      nlohmann::json j = nlohmann::json::parse(Kestra::StreamingAssets::ReadAllText(kFileName));
      auto c = std::make_unique<ObbConfigs>();
      Take(j, "versionCode", c->versionCode);
      Take(j, "mainMd5", c->mainMd5);
      Take(j, "mainObbSize", c->mainObbSize);
      Take(j, "mainInstallSize", c->mainInstallSize);
      Take(j, "patchMd5", c->patchMd5);
      Take(j, "patchObbSize", c->patchObbSize);
      Take(j, "patchInstallSize", c->patchInstallSize);
      g_configs = std::move(c);
    } catch (const std::exception& e) {
      engine::Debug::LogError(e.what());
    }
  }
  if (!g_configs) g_configs = std::make_unique<ObbConfigs>();
  return *g_configs;
}

void ObbConfigs::Reset() { g_configs.reset(); }

std::string ObbController::GetFileName(FileType type) {
  return std::string(type == FileType::Patch ? "patch" : "main") + "." + std::to_string(ObbConfigs::Get().versionCode) +
         "." + engine::Application::identifier() + ".obb";
}

std::string ObbController::GetStorageLocation(FileType type) {
  std::string root = engine::AndroidEnvironment::GetExternalStorageDirectory();
  if (!root.empty() && root.back() != '/') root += '/';
  return root + "Android/obb/" + engine::Application::identifier() + "/" + GetFileName(type);
}

std::string ObbController::GetDownloadUrl(FileType) { return g_downloadUrl; }

int ObbController::GetFileSize(FileType type) {
  const ObbConfigs& c = ObbConfigs::Get();
  return type == FileType::Patch ? c.patchObbSize : c.mainObbSize;
}

int ObbController::GetInstallSize(FileType type) {
  const ObbConfigs& c = ObbConfigs::Get();
  return type == FileType::Patch ? c.patchInstallSize : c.mainInstallSize;
}

std::string ObbController::GetFileMd5(FileType type) {
  const ObbConfigs& c = ObbConfigs::Get();
  return type == FileType::Patch ? c.patchMd5 : c.mainMd5;
}

void ObbController::SetDownloadUrl(std::string url) { g_downloadUrl = std::move(url); }

}  // namespace Velk
