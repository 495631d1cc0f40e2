/*
 * Connects the asset fields to the resource manager: a registration step registers the installer,
 * which sets the shared loader function that fields call with their key.
 */
#include "assets/UnreferenceAssetsField.h"

#include "assets/ResourceManager.h"
#include "engine/core/Application.h"

namespace Pellux {

std::function<void(const std::string&, UnreferenceAssetFieldFuncs::AssetCallback)>
    UnreferenceAssetFieldFuncs::SerializeStringToAssetFunc;

}  // namespace Pellux

namespace Velk {

void UnreferenceAssetLoad::initUnreferenceAssetField() {
  Pellux::UnreferenceAssetFieldFuncs::SerializeStringToAssetFunc =
      [](const std::string& key, Pellux::UnreferenceAssetFieldFuncs::AssetCallback callback) {
        // Looked up at each request, not at installation, so the loader can be installed before a
        // manager exists.
        ResourceManager* resources = ResourceManager::Singleton();
        if (!resources) {
          if (callback) callback(nullptr);  // nothing to load with: answered rather than left waiting
          return;
        }
        resources->LoadObject(key, std::move(callback), false);
      };
}

KESTRA_REGISTRATION_STEP { engine::RuntimeInitializeOnLoad::Add(&UnreferenceAssetLoad::initUnreferenceAssetField); }

}  // namespace Velk
