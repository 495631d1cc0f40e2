// The resource manager's function library as scripts see it. Script functions are Lua functions (nil for
// none); truth values are integers. The scene load's callback gets nothing when the scene loaded and the
// error text when it did not.
#include "assets/ResourceManager.h"
#include "engine/lua/LuaBinder.h"
#include "engine/lua/LuaClass.h"

namespace Velk {
namespace {
void LoadLevel(std::string levelName, engine::LuaFunctionRef callBack, int mode, int sync) {
  ResourceManagerFunction::LoadLevel(levelName, [callBack](const std::string& error) {
    if (error.empty())
      callBack.Call();
    else
      callBack.Call(error);
  }, mode, sync);
}
}  // namespace

KESTRA_LUA_BINDING(engine::LuaBinder::kFramework) {
  using F = ResourceManagerFunction;
  engine::LuaClass<F>(L, "Velk.ResourceManagerFunction")
      .StaticMethod("LoadLevel", &LoadLevel)
      .StaticMethod("LoadObject", &F::LoadObject)
      .StaticMethod("LoadObjectFree", &F::LoadObjectFree)
      .StaticMethod("LoadObjectByAssetBundleName", &F::LoadObjectByAssetBundleName)
      .StaticMethod("LoadObjectByAssetBundleNameFree", &F::LoadObjectByAssetBundleNameFree)
      .StaticMethod("LoadGameObject", &F::LoadGameObject)
      .StaticMethod("LoadGameObjectFree", &F::LoadGameObjectFree)
      .StaticMethod("LoadGameObjectByAssetBundleName", &F::LoadGameObjectByAssetBundleName)
      .StaticMethod("LoadGameObjectByAssetBundleNameFree", &F::LoadGameObjectByAssetBundleNameFree)
      .StaticMethod("LoadMutiGameObject", &F::LoadMutiGameObject)
      .StaticMethod("LoadMutiGameObjectFree", &F::LoadMutiGameObjectFree)
      .StaticMethod("LoadMutiObject", &F::LoadMutiObject)
      .StaticMethod("LoadMutiObjectFree", &F::LoadMutiObjectFree)
      .StaticMethod("LoadGameObjectSync", &F::LoadGameObjectSync)
      .StaticMethod("LoadObjectSync", &F::LoadObjectSync)
      .StaticMethod("LoadObjectSyncByAssetBundleName", &F::LoadObjectSyncByAssetBundleName)
      .StaticMethod("UnloadUnusedAssets", &F::UnloadUnusedAssets)
      .StaticMethod("EditorHasBundle", &F::EditorHasBundle);
}

}  // namespace Velk
