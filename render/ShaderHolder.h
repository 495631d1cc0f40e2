#pragma once
// Shader lookups by shader name.
//
// Velk::ShaderHolder serves the game's materials and the mesh UI from the bundle "shaders": its text asset
// "ShaderBundleMap" maps shader names to asset names. Every answer is cached by name, an empty one too, but
// only once the bundle is at hand: before the manifest is loaded the engine's search answers uncached, so
// a later call tries the bundle again. A cached shader that was destroyed since (its bundle was unloaded
// with its assets) counts as not cached.
//
// DorvFramework::ShaderHolder is the scripts' cache over the engine's search alone; it logs every miss.
// Both live for the whole run once made; main thread only.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/Assets.h"
#include "engine/core/Object.h"

namespace Kestra {
class Logger;
}

namespace Velk {

class ShaderHolder {
 public:
  static constexpr const char* bundleName = "shaders";
  static constexpr const char* bundleMapName = "ShaderBundleMap";

  struct Data {
    std::string assetName;   // the asset's name in the bundle
    std::string shaderName;  // the shader's own name, as materials and callers give it
  };

  struct BundleMap {
    std::vector<Data> data;
    std::unordered_map<std::string, Data> shaderNameLookup;

    // The lookup from the list: the first entry of a shader name wins.
    void OnAfterDeserialize();
    // Reads {"data": [{"assetName": ..., "shaderName": ...}, ...]}; false with the reason when malformed.
    static bool FromJson(const std::string& text, BundleMap& out, std::string& error);
  };

  static ShaderHolder& Singleton();

  // The held bundle; loaded on first need once the asset manager has its manifest.
  engine::AssetBundle* AB();
  // The held map; read from the bundle on first need. Null without a bundle or without the map asset.
  const BundleMap* BM();
  // Null when neither the bundle nor the engine has a shader of that name.
  engine::Shader* Find(const std::string& name);
  // Forgets the bundle (without unloading it), the answers and the map.
  void Clean();

 private:
  ShaderHolder() = default;
  struct Answer {
    engine::Ref<engine::Shader> shader;
    bool found = false;  // false: a stored empty answer
  };
  std::unordered_map<std::string, Answer> shaderDic;
  std::unique_ptr<BundleMap> bundleMap;
  engine::Ref<engine::AssetBundle> shaderBundle;
};

}  // namespace Velk

namespace DorvFramework {

class ShaderHolder {
 public:
  static constexpr const char* kLoggerName = "ShaderHolder";

  static ShaderHolder& Singleton();
  // The cached shader, else the engine's; null (logged each time, not cached) when the engine has none.
  engine::Shader* Get(const std::string& shaderName);

 private:
  ShaderHolder();
  Kestra::Logger& logger;
  std::unordered_map<std::string, engine::Ref<engine::Shader>> m_Cache;
};

}  // namespace DorvFramework
