/*
 * Finds shaders by name and remembers the answers, in two separate holders. The Velk holder maps
 * the name to an asset through a JSON list kept in a shader bundle, loads it from there and falls
 * back to the engine's search; its bundle, map and answers are filled on demand and dropped
 * together by Clean. The DorvFramework holder asks only the engine and logs what it cannot find.
 */
#include "render/ShaderHolder.h"

#include <nlohmann/json.hpp>

#include "engine/core/JsonText.h"

#include "assets/AssetManager.h"
#include "core/Logging.h"
#include "engine/core/Debug.h"

namespace Velk {

void ShaderHolder::BundleMap::OnAfterDeserialize() {
  shaderNameLookup.clear();
  // emplace keeps the first entry when a shader name is listed twice.
  for (const Data& d : data) shaderNameLookup.emplace(d.shaderName, d);
}

bool ShaderHolder::BundleMap::FromJson(const std::string& text, BundleMap& out, std::string& error) {
  nlohmann::json j;
  if (!engine::ParseJsonText(text, j) || !j.is_object()) {
    error = "not a JSON object";
    return false;
  }
  // Built aside and moved to out at the end, so a failure halfway leaves out untouched.
  BundleMap map;
  // An object without "data" is accepted and gives an empty map.
  if (j.contains("data")) {
    const nlohmann::json& list = j["data"];
    if (!list.is_array()) {
      error = "\"data\" is not a list";
      return false;
    }
    for (const nlohmann::json& e : list) {
      if (!e.is_object()) {
        error = "an entry of \"data\" is not an object";
        return false;
      }
      Data d;
      for (auto [key, field] : {std::pair{"assetName", &d.assetName}, std::pair{"shaderName", &d.shaderName}}) {
        // A missing or null key leaves the string empty; Find skips the bundle for an entry with
        // an empty assetName.
        if (!e.contains(key) || e[key].is_null()) continue;
        if (!e[key].is_string()) {
          error = std::string("\"") + key + "\" is not a string";
          return false;
        }
        *field = e[key].get<std::string>();
      }
      map.data.push_back(std::move(d));
    }
  }
  map.OnAfterDeserialize();
  out = std::move(map);
  return true;
}

ShaderHolder& ShaderHolder::Singleton() {
  // Allocated and never deleted, so its references are not torn down during static destruction at
  // exit.
  static ShaderHolder* p_Singleton = new ShaderHolder();
  return *p_Singleton;
}

engine::AssetBundle* ShaderHolder::AB() {
  // Until a manifest exists nothing is loaded, and the next call tries again.
  if (!shaderBundle && Kestra::AssetManager::HasManifest())
    shaderBundle = engine::Ref<engine::AssetBundle>(Kestra::AssetManager::LoadBundleSync(bundleName));
  return shaderBundle.Get();
}

const ShaderHolder::BundleMap* ShaderHolder::BM() {
  if (bundleMap) return bundleMap.get();
  engine::AssetBundle* bundle = AB();
  if (!bundle) return nullptr;
  auto* text = bundle->LoadAsset<engine::TextAsset>(bundleMapName);
  // A missing map asset is not remembered, so the next call looks for it again.
  if (!text) return nullptr;
  auto map = std::make_unique<BundleMap>();
  std::string error;
  // A broken map is reported once and read as empty, so every name goes to the engine's search.
  if (!BundleMap::FromJson(text->text(), *map, error))
    engine::Debug::LogError(std::string("ShaderHolder::BM error!") + bundleMapName + " is broken: " + error);
  bundleMap = std::move(map);
  return bundleMap.get();
}

engine::Shader* ShaderHolder::Find(const std::string& name) {
  if (auto it = shaderDic.find(name); it != shaderDic.end()) {
    // A stored miss (found is false) returns null without a new search until Clean. A shader that
    // was found but has since died falls through, is erased and is searched for again.
    if (!it->second.found || it->second.shader) return it->second.shader.Get();
    shaderDic.erase(it);
  }
  engine::AssetBundle* bundle = AB();
  // Not stored, so an answer given before the bundle is there does not hide the bundle's shader
  // later.
  if (!bundle) return engine::Shader::Find(name);
  engine::Shader* shader = nullptr;
  if (const BundleMap* map = BM()) {
    auto entry = map->shaderNameLookup.find(name);
    if (entry != map->shaderNameLookup.end() && !entry->second.assetName.empty())
      shader = bundle->LoadAsset<engine::Shader>(entry->second.assetName);
  }
  if (!shader) shader = engine::Shader::Find(name);
  shaderDic[name] = Answer{engine::Ref<engine::Shader>(shader), shader != nullptr};
  return shader;
}

void ShaderHolder::Clean() {
  shaderBundle.Reset();
  shaderDic.clear();
  bundleMap.reset();
}

}  // namespace Velk

namespace DorvFramework {

ShaderHolder::ShaderHolder() : logger(Kestra::LogSystem::GetLogger(kLoggerName)) {}

ShaderHolder& ShaderHolder::Singleton() {
  static ShaderHolder* p_Singleton = new ShaderHolder();
  return *p_Singleton;
}

engine::Shader* ShaderHolder::Get(const std::string& shaderName) {
  if (auto it = m_Cache.find(shaderName); it != m_Cache.end()) {
    if (engine::Shader* s = it->second.Get()) return s;
    // The dead entry has to go first, because emplace below would not replace it.
    m_Cache.erase(it);
  }
  engine::Shader* shader = engine::Shader::Find(shaderName);
  if (!shader) {
    // Misses are not cached here, so each request for an unknown name searches and logs again.
    logger.LogError("Get shader error!Shader Not Exist:" + shaderName);
    return nullptr;
  }
  m_Cache.emplace(shaderName, engine::Ref<engine::Shader>(shader));
  return shader;
}

}  // namespace DorvFramework
