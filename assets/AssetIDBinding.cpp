/*
 * Registers the asset identity with Lua under "Kestra.AssetID", binding members directly and using
 * two small functions for construction and comparison.
 */
#include "assets/AssetIDLua.h"
#include "engine/lua/LuaBinder.h"
#include "engine/lua/LuaClass.h"

namespace Kestra {
namespace {
AssetID NewAssetID(std::string bundleName, std::string assetName) {
  return AssetID(std::move(bundleName), std::move(assetName));
}
// The other identity comes by value because LuaValue hands out copies read from the userdata.
bool SameAsset(AssetID* id, AssetID other) { return id->Equals(other); }
}  // namespace

KESTRA_LUA_BINDING(engine::LuaBinder::kFramework) {
  engine::LuaClass<AssetID>(L, "Kestra.AssetID")
      .StaticMethod("New", &NewAssetID)
      .Field("bundleName", &AssetID::bundleName)
      .Field("assetName", &AssetID::assetName)
      .Property("BundleName", &AssetID::BundleName)
      .Property("AssetName", &AssetID::AssetName)
      .Method("IsEmpty", &AssetID::IsEmpty)
      .Method("ToString", &AssetID::ToString)
      .Method("Equals", &SameAsset);
}

}  // namespace Kestra
