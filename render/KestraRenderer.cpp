/*
 * Ties the component's life cycle to one culling registration. Register and Unregister alone
 * change cullingNode_ and do nothing when it is already in the wanted state, so disabling,
 * destroying and the destructor may each unregister in turn.
 */
#include "render/KestraRenderer.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"

void KestraRenderer::Register() {
  if (!cullingNode_) cullingNode_ = Kestra::CullingManager::Instance().RegisterRenderer(this);
}

void KestraRenderer::Unregister() {
  if (!cullingNode_) return;
  Kestra::CullingManager::Instance().UnregisterRenderer(cullingNode_);
  // Cleared so that a later call does not hand the manager a node it has already removed.
  cullingNode_ = nullptr;
}

void KestraRenderer::SetCustomBounds(std::vector<engine::Bounds> boxes) {
  customBounds_ = std::move(boxes);
  if (cullingNode_) {
    // The node stays the same, but the boxes behind it were just replaced.
    Kestra::CullingManager::Instance().RefreshBounds(cullingNode_);
  } else {
    Register();
  }
}

void KestraRenderer::ClearCustomBounds() {
  customBounds_.reset();
  Unregister();
}

engine::Renderer* KestraRenderer::EngineRenderer() {
  // An empty or dead reference is looked up again, so a renderer added after Awake is still found.
  if (engine::Renderer* r = engineRenderer_.Get()) return r;
  engineRenderer_ = engine::Ref<engine::Renderer>(gameObject() ? GetComponent<engine::Renderer>() : nullptr);
  return engineRenderer_.Get();
}

void KestraRenderer::Awake() { EngineRenderer(); }

void KestraRenderer::OnEnable() {
  if (customBounds_) Register();
}

void KestraRenderer::OnDisable() { Unregister(); }

void KestraRenderer::OnDestroy() { Unregister(); }

KESTRA_REGISTER_TYPE(KestraRenderer, "KestraRenderer", "ScriptBehaviour") {
  type.Methods({"SetCustomBounds", "ClearCustomBounds"});
  type.Members({"CustomBounds", "EngineRenderer"});
}
