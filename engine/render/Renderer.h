#pragma once
// Renderers as data: what the render pass culls and records. Nothing is drawn.
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/TypeRegistry.h"
#include "engine/math/Geometry.h"

namespace engine {

class Renderer : public Component {
 public:
  bool enabled() const { return enabled_; }
  void set_enabled(bool e) { enabled_ = e; }

  std::vector<Ref<Material>> sharedMaterials;
  Material* sharedMaterial() const { return sharedMaterials.empty() ? nullptr : sharedMaterials.front().Get(); }
  void set_sharedMaterial(Material* m);

  // The box of what it draws, in the object's own space; bounds() is that box in world space.
  Bounds localBounds{{0, 0, 0}, {0.5f, 0.5f, 0.5f}};
  Bounds bounds() const;
  int sortingOrder = 0;
  // Whether some camera's culling kept it in the last frame.
  bool isVisible() const { return isVisible_; }
  void set_isVisible(bool v) { isVisible_ = v; }

  template <class T>
  static void DescribeCommon(TypeBuilder<T>& type) {
    type.template Field<bool>("enabled", &T::enabled_);
    type.template Field<std::vector<Ref<Material>>>("sharedMaterials", &T::sharedMaterials);
    type.template Field<Bounds>("localBounds", &T::localBounds);
    type.template Field<int>("sortingOrder", &T::sortingOrder);
  }

 private:
  bool enabled_ = true;
  bool isVisible_ = false;
};

class MeshRenderer final : public Renderer {};

class SkinnedMeshRenderer final : public Renderer {
 public:
  std::vector<Ref<Transform>> bones;
  Ref<Transform> rootBone;
};

class ParticleSystemRenderer final : public Renderer {};

}  // namespace engine
