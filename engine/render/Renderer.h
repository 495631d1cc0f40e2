#pragma once
// Renderers as data: what the render pass culls and records. Nothing is drawn.
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/TypeRegistry.h"
#include "engine/math/Geometry.h"

namespace engine {

// One shader value by name: a float, a colour, a vector or a texture.
struct ShaderValue {
  enum class Kind { Float, Color, Vector, Texture };
  std::string name;
  Kind kind = Kind::Float;
  Vector4 value{0};  // a float in x; a colour as r, g, b, a
  Ref<Texture> texture;
};

// Per-renderer shader values that its draws read over those of its materials; plain data, copied in and
// out of the renderer as the engine does.
class MaterialPropertyBlock {
 public:
  void SetFloat(const std::string& name, float v) { Slot(name, ShaderValue::Kind::Float).value = Vector4(v, 0, 0, 0); }
  void SetColor(const std::string& name, Color c) { Slot(name, ShaderValue::Kind::Color).value = Vector4(c.r, c.g, c.b, c.a); }
  void SetVector(const std::string& name, Vector4 v) { Slot(name, ShaderValue::Kind::Vector).value = v; }
  void SetTexture(const std::string& name, Texture* t) { Slot(name, ShaderValue::Kind::Texture).texture = Ref<Texture>(t); }
  float GetFloat(const std::string& name) const;
  Color GetColor(const std::string& name) const;
  Vector4 GetVector(const std::string& name) const;
  Texture* GetTexture(const std::string& name) const;
  bool HasProperty(const std::string& name) const { return Find(name) != nullptr; }
  bool isEmpty() const { return values_.empty(); }
  void Clear() { values_.clear(); }
  // In the order they were first set.
  const std::vector<ShaderValue>& values() const { return values_; }

 private:
  ShaderValue& Slot(const std::string& name, ShaderValue::Kind kind);
  const ShaderValue* Find(const std::string& name) const;
  std::vector<ShaderValue> values_;
};

enum class ShadowCastingMode { Off = 0, On = 1, TwoSided = 2, ShadowsOnly = 3 };
enum class LightProbeUsage { Off = 0, BlendProbes = 1, UseProxyVolume = 2, CustomProvided = 4 };
enum class ReflectionProbeUsage { Off = 0, BlendProbes = 1, BlendProbesAndSkybox = 2, Simple = 3 };

class Renderer : public Component {
 public:
  Renderer();
  ~Renderer() override;

  bool enabled() const { return enabled_; }
  void set_enabled(bool e) { enabled_ = e; }

  // The materials its draws use, one draw per slot. Shared ones may be used by other renderers too.
  std::vector<Ref<Material>> sharedMaterials;
  Material* sharedMaterial() const { return sharedMaterials.empty() ? nullptr : sharedMaterials.front().Get(); }
  void set_sharedMaterial(Material* m);
  // The first slot's material as this renderer's own copy: the first read copies the shared material (named
  // "<name> (Instance)") and puts the copy in the slot, so changes to it touch no other renderer. Null
  // without a material.
  Material* material();
  void set_material(Material* m) { set_sharedMaterial(m); }
  // Every slot as its own copy, made as material() makes the first.
  std::vector<Material*> materials();

  // The copied values replace the renderer's block; an empty block removes it.
  void SetPropertyBlock(const MaterialPropertyBlock& block) { block_ = block; }
  void GetPropertyBlock(MaterialPropertyBlock& out) const { out = block_; }
  bool HasPropertyBlock() const { return !block_.isEmpty(); }
  const MaterialPropertyBlock& propertyBlock() const { return block_; }

  // The mesh its draws submit (material slot i draws sub-mesh i, the last sub-mesh for slots past them):
  // a mesh renderer's is its object's mesh filter's; null when it has none.
  virtual Mesh* drawnMesh() const { return nullptr; }

  // The box of what it draws in the object's own space: its mesh's bounds when it has a mesh, else
  // localBounds (set by hand for renderers without one); bounds() is that box in world space.
  Bounds localBounds{{0, 0, 0}, {0.5f, 0.5f, 0.5f}};
  Bounds drawnLocalBounds() const;
  Bounds bounds() const;
  // Lighting flags, kept as data: nothing lights or shadows.
  ShadowCastingMode shadowCastingMode = ShadowCastingMode::On;
  bool receiveShadows = true;
  LightProbeUsage lightProbeUsage = LightProbeUsage::BlendProbes;
  ReflectionProbeUsage reflectionProbeUsage = ReflectionProbeUsage::BlendProbes;
  bool allowOcclusionWhenDynamic = true;
  int sortingOrder = 0;
  // Whether some camera's culling kept it this frame (cleared when the frame's render pass starts).
  bool isVisible() const { return isVisible_; }
  void set_isVisible(bool v) { isVisible_ = v; }
  // Every live renderer, in creation order (the render pass walks it).
  static const std::vector<Renderer*>& all();

  template <class T>
  static void DescribeCommon(TypeBuilder<T>& type) {
    type.template Field<bool>("enabled", &T::enabled_);
    type.template Field<std::vector<Ref<Material>>>("sharedMaterials", &T::sharedMaterials);
    type.template Field<Bounds>("localBounds", &T::localBounds);
    type.template Field<int>("sortingOrder", &T::sortingOrder);
    type.template Field<ShadowCastingMode>("shadowCastingMode", &T::shadowCastingMode);
    type.template Field<bool>("receiveShadows", &T::receiveShadows);
    type.template Field<LightProbeUsage>("lightProbeUsage", &T::lightProbeUsage);
    type.template Field<ReflectionProbeUsage>("reflectionProbeUsage", &T::reflectionProbeUsage);
    type.template Field<bool>("allowOcclusionWhenDynamic", &T::allowOcclusionWhenDynamic);
  }

 private:
  Material* OwnCopy(size_t slot);
  bool enabled_ = true;
  bool isVisible_ = false;
  size_t slot_ = 0;  // in all()
  MaterialPropertyBlock block_;
  std::vector<std::unique_ptr<Material>> instances_;
};

class MeshRenderer final : public Renderer {
 public:
  Mesh* drawnMesh() const override;
};

class SkinnedMeshRenderer final : public Renderer {
 public:
  Mesh* drawnMesh() const override { return sharedMesh.Get(); }
  Ref<Mesh> sharedMesh;
  std::vector<Ref<Transform>> bones;
  Ref<Transform> rootBone;
};

class ParticleSystemRenderer final : public Renderer {};

}  // namespace engine
