#pragma once
// Keeps the render queues of every material on an effect's object and below it at a place relative to one
// widget's draw call: the lowest lands on the target queue, the others keep their distances above it.
// Registered with the root object above, which has it re-check the target every frame.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/render/Material.h"

namespace Pellux {

class MeshUIObject;
class MeshUIWidget;

class MeshUIEffectPanel : public engine::ScriptBehaviour {
 public:
  enum class Type : int { Same = 0, Above = 1, Below = 2 };

  void Start() override;
  void OnDestroy() override;

  void UpdateSortUI();
  // The next update applies the target again.
  void ResetRenderQueue() { m_renderQueue = 0; }
  int AppliedRenderQueue() const { return m_renderQueue; }
  // Every material the sweep collects, each once, in sweep order.
  std::vector<engine::Material*> CollectMaterials() const;

  engine::Ref<MeshUIWidget> Widget;
  Type m_LayerType = Type::Above;
  int m_RenderQueueOffset = 0;
  engine::Ref<engine::GameObject> m_Object;
  engine::Ref<MeshUIObject> panel;
  int m_renderQueue = 0;
};

}  // namespace Pellux
