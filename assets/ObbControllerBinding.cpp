// The scripts' face of the expansion files: Velk.ObbConfigs (its read-only properties), Velk.ObbController
// and its Velk.ObbController.FileType.
#include <memory>

#include "assets/ObbController.h"
#include "engine/lua/LuaBinder.h"
#include "engine/lua/LuaClass.h"

namespace Velk {
namespace {
// A copy for the script: the kept configuration may be dropped (a new package) while a script holds it.
std::shared_ptr<ObbConfigs> GetConfigs() { return std::make_shared<ObbConfigs>(ObbConfigs::Get()); }
}  // namespace

KESTRA_LUA_BINDING(engine::LuaBinder::kFramework) {
  engine::LuaClass<ObbConfigs>(L, "Velk.ObbConfigs")
      .StaticMethod("Get", &GetConfigs)
      .Property("VersionCode", &ObbConfigs::VersionCode)
      .Property("MainMd5", &ObbConfigs::MainMd5)
      .Property("MainObbSize", &ObbConfigs::MainObbSize)
      .Property("MainInstallSize", &ObbConfigs::MainInstallSize)
      .Property("PatchMd5", &ObbConfigs::PatchMd5)
      .Property("PatchObbSize", &ObbConfigs::PatchObbSize)
      .Property("PatchInstallSize", &ObbConfigs::PatchInstallSize);
  engine::LuaClass<ObbController>(L, "Velk.ObbController")
      .StaticMethod("GetStorageLocation", &ObbController::GetStorageLocation)
      .StaticMethod("GetDownloadUrl", &ObbController::GetDownloadUrl)
      .StaticMethod("GetFileSize", &ObbController::GetFileSize)
      .StaticMethod("GetInstallSize", &ObbController::GetInstallSize)
      .StaticMethod("GetFileMd5", &ObbController::GetFileMd5);
  using T = ObbController::FileType;
  engine::LuaEnum<T>(L, "Velk.ObbController.FileType").Value("Main", T::Main).Value("Patch", T::Patch);
}

}  // namespace Velk
