#pragma once
// The framework's renderer component, beside an engine renderer on the same object. What it does now: it
// carries the custom culling boxes and keeps itself registered with the culling manager while it has them:
// it registers when boxes are set (enabled or not) and when it is enabled with boxes, never twice, and
// unregisters when the boxes are cleared, when it is disabled and when it is destroyed.
#include <optional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/math/Geometry.h"
#include "engine/render/Renderer.h"
#include "world/CullingManager.h"

class KestraRenderer : public engine::ScriptBehaviour, public Kestra::CullingTarget {
 public:
  // Stores the boxes (world space); registers with the culling manager when not yet registered, else gives
  // the manager the new boxes.
  void SetCustomBounds(std::vector<engine::Bounds> boxes);
  // Freed without having woken (an object never activated) it still leaves the manager's list.
  ~KestraRenderer() override { Unregister(); }
  // Drops the boxes; unregisters when registered.
  void ClearCustomBounds();
  // The boxes, or null for none.
  const std::vector<engine::Bounds>* CustomBounds() const { return customBounds_ ? &*customBounds_ : nullptr; }
  // The renderer component on the same object, looked up once it is there.
  engine::Renderer* EngineRenderer();
  bool registered() const { return cullingNode_ != nullptr; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  const std::vector<engine::Bounds>* CullingBounds() const override { return CustomBounds(); }
  engine::Renderer* CulledRenderer() override { return EngineRenderer(); }

 private:
  void Register();
  void Unregister();
  std::optional<std::vector<engine::Bounds>> customBounds_;
  Kestra::CullingManager::Node* cullingNode_ = nullptr;
  engine::Ref<engine::Renderer> engineRenderer_;
};
