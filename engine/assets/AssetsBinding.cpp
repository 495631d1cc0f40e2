// The asset classes that scripts reach through the asset services, and the scene load modes.
#include "engine/assets/AssetBundle.h"
#include "engine/assets/Assets.h"
#include "engine/lua/LuaBinder.h"
#include "engine/lua/LuaClass.h"
#include "engine/scene/SceneManager.h"

namespace engine {
namespace {
std::string Text(TextAsset* t) { return t->text(); }
LuaByteBuffer Bytes(TextAsset* t) { return {std::string(t->bytes().begin(), t->bytes().end())}; }
Object* LoadAny(AssetBundle* b, std::string name) { return b->LoadAsset(name, static_cast<const TypeInfo*>(nullptr)); }
Object* LoadTyped(AssetBundle* b, std::string name, std::string type) { return b->LoadAsset(name, type); }
int MaterialQueue(Material* m) { return m->effectiveRenderQueue(); }
void SetMaterialQueue(Material* m, int q) { m->renderQueue = q; }
Shader* MaterialShader(Material* m) { return m->shader.Get(); }
int ShaderQueueOf(Shader* s) { return s->renderQueue; }
}  // namespace

KESTRA_LUA_BINDING(LuaBinder::kEngineClasses) {
  LuaClass<TextAsset>(L, "TextAsset").Base<Object>().Property("text", &Text).Property("bytes", &Bytes);
  LuaClass<AssetBundleManifest>(L, "AssetBundleManifest")
      .Base<Object>()
      .Method("GetAllAssetBundles", &AssetBundleManifest::GetAllAssetBundles)
      .Method("GetAllAssetBundlesWithVariant", &AssetBundleManifest::GetAllAssetBundlesWithVariant)
      .Method("GetDirectDependencies", &AssetBundleManifest::GetDirectDependencies)
      .Method("GetAllDependencies", &AssetBundleManifest::GetAllDependencies)
      .Method("GetAssetBundleHash", &AssetBundleManifest::GetAssetBundleHash);
  // Bundles are the asset services' to open and unload; scripts only read from them.
  LuaClass<AssetBundle>(L, "AssetBundle")
      .Base<Object>()
      .Method("LoadAsset", &LoadAny)
      .Method("LoadAsset", &LoadTyped)
      .Method("GetAllAssetNames", &AssetBundle::GetAllAssetNames)
      .Method("Contains", &AssetBundle::Contains);
  LuaClass<Shader>(L, "Shader").Base<Object>().StaticMethod("Find", &Shader::Find).Property("renderQueue", &ShaderQueueOf);
  LuaClass<Material>(L, "Material")
      .Base<Object>()
      .Property("shader", &MaterialShader)
      .Property("renderQueue", &MaterialQueue, &SetMaterialQueue)
      .Doc("its own queue when set, else its shader's; -1 sets it back to the shader's")
      .Method("SetFloat", &Material::SetFloat)
      .Method("GetFloat", &Material::GetFloat)
      .Method("SetColor", &Material::SetColor)
      .Method("GetColor", &Material::GetColor)
      .Method("HasProperty", &Material::HasProperty)
      .Method("EnableKeyword", &Material::EnableKeyword)
      .Method("DisableKeyword", &Material::DisableKeyword)
      .Method("IsKeywordEnabled", &Material::IsKeywordEnabled);
  LuaEnum<LoadSceneMode>(L, "LoadSceneMode").Value("Single", LoadSceneMode::Single).Value("Additive", LoadSceneMode::Additive);
}

}  // namespace engine
