/*
 * Shifts the render queues of an effect's materials so that they draw at a set place relative to a
 * widget's draw call. Start finds the root object above, registers with it and applies the first
 * shift; later calls of UpdateSortUI follow the draw call when its queue changes. The queue last
 * applied is remembered, which makes an unchanged target cheap.
 */
#include "ui/meshui/MeshUIEffectPanel.h"

#include <algorithm>
#include <climits>
#include <unordered_set>

#include "engine/core/TypeRegistry.h"
#include "engine/render/Renderer.h"
#include "ui/meshui/MeshUI.h"
#include "ui/meshui/MeshUIDrawCall.h"
#include "ui/meshui/MeshUIObject.h"
#include "ui/meshui/MeshUIWidget.h"

namespace Pellux {

KESTRA_REGISTER_TYPE(MeshUIEffectPanel, "Pellux.MeshUIEffectPanel", "ScriptBehaviour") {
  type.Field("Widget", &MeshUIEffectPanel::Widget);
  type.Field("m_LayerType", &MeshUIEffectPanel::m_LayerType);
  type.Field("m_RenderQueueOffset", &MeshUIEffectPanel::m_RenderQueueOffset);
}

void MeshUIEffectPanel::Start() {
  m_Object = engine::Ref<engine::GameObject>(gameObject());
  panel = engine::Ref<MeshUIObject>(gameObject()->GetComponentInParent<MeshUIObject>());
  if (MeshUIObject* root = panel.Get()) root->addEffectSort(this);
  UpdateSortUI();
}

void MeshUIEffectPanel::OnDestroy() {
  if (MeshUIObject* root = panel.Get()) root->removeEffectSort(this);
}

std::vector<engine::Material*> MeshUIEffectPanel::CollectMaterials() const {
  std::vector<engine::Material*> out;
  engine::GameObject* go = m_Object.Get();
  if (!go) return out;
  // The sweep over every renderer already meets each particle system's renderer: the particle-system
  // sweep would only add the same materials again, and each material is shifted once.
  std::unordered_set<const engine::Material*> seen;
  for (engine::Renderer* r : go->GetComponentsInChildren<engine::Renderer>(true))
    for (engine::Material* m : r->materials())
      if (m && seen.insert(m).second) out.push_back(m);
  return out;
}

void MeshUIEffectPanel::UpdateSortUI() {
  // The shared start queue stands in as long as there is no widget or the widget has no draw call
  // yet.
  int base = MeshUI::renderQueueStart;
  if (MeshUIWidget* w = Widget.Get())
    if (MeshUIDrawCall* dc = w->DrawCall()) base = dc->RenderQueue();
  int target;
  switch (m_LayerType) {
    case Type::Same: target = base + m_RenderQueueOffset; break;
    case Type::Above: target = base + m_RenderQueueOffset + 1; break;
    case Type::Below: target = base + m_RenderQueueOffset - 1; break;
    default: target = 0; break;
  }
  // Returning before the sweep means materials added later keep their own queues until the target
  // changes or ResetRenderQueue clears the remembered value.
  if (target == m_renderQueue) return;
  std::vector<engine::Material*> mats = CollectMaterials();
  // The lowest queue must be known before the first write, or the distances would be measured
  // against shifted values. With base 3010, Above and offset 0 the target is 3011, so materials at
  // 3000 and 3002 move to 3011 and 3013.
  int lowest = INT_MAX;
  for (engine::Material* m : mats) lowest = std::min(lowest, m->effectiveRenderQueue());
  for (engine::Material* m : mats) m->renderQueue = target + (m->effectiveRenderQueue() - lowest);
  m_renderQueue = target;
}

}  // namespace Pellux
