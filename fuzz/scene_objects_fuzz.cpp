// Feeds arbitrary text to the scene and template reader and builds the objects of what parses, as a scene
// or template from a bundle is built; every object built is destroyed again before the next input.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/scene/SceneData.h"
#include "engine/scene/SceneManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static engine::Scene* scene = [] {
    engine::Debug::SetConsoleOutput(false);
    static auto eng = std::make_unique<engine::Engine>(engine::EngineOptions{});
    return eng->scenes().CreateScene("Fuzz");
  }();
  engine::SceneDocument doc;
  std::string error;
  if (!engine::ParseSceneDocument(std::string(reinterpret_cast<const char*>(data), size), "fuzz", doc, error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  // Built dormant: waking would hand the fuzzer every component's start-up rather than the reader.
  engine::BuildResult built = engine::BuildObjects(doc, scene, nullptr, false);
  for (engine::GameObject* root : built.roots)
    if (root->scene() != scene) std::abort();
  for (engine::GameObject* go : scene->GetRootGameObjects()) engine::Object::DestroyImmediate(go);
  return 0;
}
