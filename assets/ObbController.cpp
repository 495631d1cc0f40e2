/*
 * Serves facts about the main and patch expansion files from one configuration that is parsed on
 * first use and then kept in g_configs. The names, sizes and checksums all go through
 * ObbConfigs::Get, so whichever is asked first triggers the read. The download address is separate
 * state: it is empty until SetDownloadUrl is called, and Reset leaves it alone.
 */
#include "assets/ObbController.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <stdexcept>

#include "assets/StreamingAssets.h"
#include "engine/core/Application.h"
#include "engine/core/Debug.h"
#include "engine/core/JsonText.h"
#include "engine/core/Serialization.h"
#include "engine/platform/PackageReader.h"

namespace Velk {

namespace {
std::unique_ptr<ObbConfigs> g_configs;
std::string g_downloadUrl;

template <class T>
void Take(const nlohmann::json& j, const char* key, T& out) {
  // An absent key keeps the field's default; a key that is present but unreadable throws, and
  // Parse turns that into its error text.
  if (!j.contains(key)) return;
  engine::FieldReader r;
  if (!engine::FieldTraits<T>::Read(j[key], out, r)) throw std::runtime_error(std::string("\"") + key + "\": " + r.error);
}
}  // namespace

const ObbConfigs& ObbConfigs::Get() {
  if (g_configs) return *g_configs;
  if (Kestra::StreamingAssets::Existed(kFileName)) {
    auto c = std::make_unique<ObbConfigs>();
    std::string error;
    if (Parse(Kestra::StreamingAssets::ReadAllText(kFileName), *c, error))
      g_configs = std::move(c);
    else
      engine::Debug::LogError(std::string(kFileName) + ": " + error);
  }
  // The defaults are kept too, so a missing or broken file is neither read nor logged again until
  // Reset.
  if (!g_configs) g_configs = std::make_unique<ObbConfigs>();
  return *g_configs;
}

bool ObbConfigs::Parse(const std::string& text, ObbConfigs& out, std::string& error) {
  out = ObbConfigs();
  nlohmann::json j;
  if (!engine::ParseJsonObjectText(text, j, error)) return false;
  try {
    Take(j, "versionCode", out.versionCode);
    Take(j, "mainMd5", out.mainMd5);
    Take(j, "mainObbSize", out.mainObbSize);
    Take(j, "mainInstallSize", out.mainInstallSize);
    Take(j, "patchMd5", out.patchMd5);
    Take(j, "patchObbSize", out.patchObbSize);
    Take(j, "patchInstallSize", out.patchInstallSize);
  } catch (const std::exception& ex) {
    error = ex.what();
    // Fields read before the bad one are already set, so they are wiped to avoid a half-filled
    // result.
    out = ObbConfigs();
    return false;
  }
  return true;
}

// References handed out by Get dangle after this.
void ObbConfigs::Reset() { g_configs.reset(); }

std::string ObbController::GetFileName(FileType type) {
  // With version code 7 and identifier a.b, the patch file is patch.7.a.b.obb.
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
