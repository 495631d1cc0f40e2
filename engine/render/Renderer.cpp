#include "engine/render/Renderer.h"

#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

void Renderer::set_sharedMaterial(Material* m) {
  if (sharedMaterials.empty()) {
    sharedMaterials.emplace_back(m);
  } else {
    sharedMaterials.front() = Ref<Material>(m);
  }
}

Bounds Renderer::bounds() const {
  const Transform* t = transform();
  return t ? TransformBounds(t->localToWorldMatrix(), localBounds) : localBounds;
}

KESTRA_REGISTER_TYPE(Renderer, "Renderer", "Component") {}
KESTRA_REGISTER_TYPE(MeshRenderer, "MeshRenderer", "Renderer") { Renderer::DescribeCommon(type); }
KESTRA_REGISTER_TYPE(SkinnedMeshRenderer, "SkinnedMeshRenderer", "Renderer") {
  Renderer::DescribeCommon(type);
  type.Field("bones", &SkinnedMeshRenderer::bones);
  type.Field("rootBone", &SkinnedMeshRenderer::rootBone);
}
KESTRA_REGISTER_TYPE(ParticleSystemRenderer, "ParticleSystemRenderer", "Renderer") { Renderer::DescribeCommon(type); }

}  // namespace engine
