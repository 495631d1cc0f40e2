/*
 * Keeps a list of the live renderers, holds named shader values for a renderer, and hands out
 * private material copies and world bounds. The constructor and destructor maintain the list that
 * all() returns, with slot_ as each renderer's position in it. Material reads go through OwnCopy,
 * which swaps a shared material for a copy owned by the renderer; bounds start from the mesh that
 * drawnMesh() reports.
 */
#include "engine/render/Renderer.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

namespace {
std::vector<Renderer*>& Renderers() {
  static std::vector<Renderer*> renderers;
  return renderers;
}
}  // namespace

// ---- property blocks ----

ShaderValue& MaterialPropertyBlock::Slot(const std::string& name, ShaderValue::Kind kind) {
  // A name has one entry whatever its kind: setting it again keeps its place in the order and
  // takes the new kind. The returned reference lasts only until the next new name, which may move
  // the vector's storage.
  for (ShaderValue& v : values_) {
    if (v.name == name) {
      v.kind = kind;
      return v;
    }
  }
  ShaderValue& v = values_.emplace_back();
  v.name = name;
  v.kind = kind;
  return v;
}

const ShaderValue* MaterialPropertyBlock::Find(const std::string& name) const {
  for (const ShaderValue& v : values_)
    if (v.name == name) return &v;
  return nullptr;
}

float MaterialPropertyBlock::GetFloat(const std::string& name) const {
  const ShaderValue* v = Find(name);
  return v ? v->value.x : 0.0f;
}

Color MaterialPropertyBlock::GetColor(const std::string& name) const {
  const ShaderValue* v = Find(name);
  // A missing name reads as transparent black, so HasProperty is the way to tell it from a stored
  // zero.
  return v ? Color(v->value.x, v->value.y, v->value.z, v->value.w) : Color(0, 0, 0, 0);
}

Vector4 MaterialPropertyBlock::GetVector(const std::string& name) const {
  const ShaderValue* v = Find(name);
  return v ? v->value : Vector4(0);
}

Texture* MaterialPropertyBlock::GetTexture(const std::string& name) const {
  const ShaderValue* v = Find(name);
  return v ? v->texture.Get() : nullptr;
}

// ---- renderers ----

// Kept in a flat list with each renderer's slot, so adding and removing cost the same at any count.
Renderer::Renderer() {
  slot_ = Renderers().size();
  Renderers().push_back(this);
}

Renderer::~Renderer() {
  auto& all = Renderers();
  // The last renderer takes the freed slot: with five renderers, removing slot 1 moves the one in
  // slot 4 there and updates its slot_. When this renderer is itself the last, the assignments
  // change nothing.
  Renderer* last = all.back();
  all[slot_] = last;
  last->slot_ = slot_;
  all.pop_back();
}

const std::vector<Renderer*>& Renderer::all() { return Renderers(); }

void Renderer::set_sharedMaterial(Material* m) {
  if (sharedMaterials.empty()) {
    sharedMaterials.emplace_back(m);
  } else {
    sharedMaterials.front() = Ref<Material>(m);
  }
}

Material* Renderer::OwnCopy(size_t slot) {
  Material* shared = sharedMaterials[slot].Get();
  if (!shared) return nullptr;
  // A slot that already holds one of this renderer's copies is returned as it is, so repeated
  // reads don't copy again. Two slots with the same shared material still get a copy each.
  for (auto& own : instances_)
    if (own.get() == shared) return shared;
  auto copy = std::make_unique<Material>();
  copy->CopyPropertiesFrom(*shared);
  copy->set_name(shared->name() + " (Instance)");
  Material* raw = copy.get();
  // Copies stay owned here until the renderer is destroyed, even after another material takes the
  // slot.
  instances_.push_back(std::move(copy));
  sharedMaterials[slot] = Ref<Material>(raw);
  return raw;
}

Material* Renderer::material() { return sharedMaterials.empty() ? nullptr : OwnCopy(0); }

std::vector<Material*> Renderer::materials() {
  std::vector<Material*> out;
  out.reserve(sharedMaterials.size());
  for (size_t i = 0; i < sharedMaterials.size(); ++i) out.push_back(OwnCopy(i));
  return out;
}

Bounds Renderer::drawnLocalBounds() const {
  const Mesh* m = drawnMesh();
  return m ? m->bounds() : localBounds;
}

Bounds Renderer::bounds() const {
  const Transform* t = transform();
  const Bounds local = drawnLocalBounds();
  // Without a transform the local box is returned unchanged.
  return t ? TransformBounds(t->localToWorldMatrix(), local) : local;
}

Mesh* MeshRenderer::drawnMesh() const {
  const GameObject* go = gameObject();
  const MeshFilter* f = go ? go->GetComponent<MeshFilter>() : nullptr;
  return f ? f->sharedMesh.Get() : nullptr;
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
