#include "ui/meshui/MeshUIDrawCall.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "ui/meshui/MeshUI.h"
#include "ui/meshui/MeshUIObject.h"
#include "ui/meshui/MeshUIWidget.h"

namespace Pellux {

std::string MeshUIDrawCall::ShaderNameFor(const engine::Material* source) {
  const engine::Shader* s = source ? source->shader.Get() : nullptr;
  return s && s->name() == kEngineFontShader ? kTextShader : kNormalShader;
}

engine::Shader* MeshUIDrawCall::FindShader(const std::string& name) {
  if (getShaderFunc) return getShaderFunc(name);
  return engine::Shader::Find(name);
}

MeshUIDrawCall::MeshUIDrawCall() { active_.push_back(this); }

MeshUIDrawCall::~MeshUIDrawCall() { active_.erase(std::remove(active_.begin(), active_.end(), this), active_.end()); }

void MeshUIDrawCall::ResetStatics() {
  drawcallCache.clear();
  triangleIndexCacheDic.clear();
  triangleIndexCache.clear();
  maxTriangleIndexCache = 20;
}

MeshUIDrawCall* MeshUIDrawCall::Create(engine::Material* mat, int rq) {
  MeshUIDrawCall* dc = nullptr;
  while (!dc && !drawcallCache.empty()) {
    dc = drawcallCache.back().Get();
    drawcallCache.pop_back();
  }
  if (dc) {
    dc->gameObject()->SetActive(true);
  } else {
    engine::GameObject* go = engine::GameObject::Create("MeshUIDrawCall");
    engine::Object::DontDestroyOnLoad(go);
    go->hideFlags = engine::HideFlags::HideAndDontSave;
    dc = go->AddComponent<MeshUIDrawCall>();
    engine::MeshRenderer* renderer = go->AddComponent<engine::MeshRenderer>();
    renderer->shadowCastingMode = engine::ShadowCastingMode::Off;
    renderer->receiveShadows = false;
    renderer->lightProbeUsage = engine::LightProbeUsage::Off;
    renderer->reflectionProbeUsage = engine::ReflectionProbeUsage::Off;
    renderer->allowOcclusionWhenDynamic = false;
    dc->meshRenderer = renderer;
    dc->mesh = std::make_unique<engine::Mesh>();
    dc->mesh->set_name("MeshUIDrawCall");
    dc->mesh->hideFlags = engine::HideFlags::DontSave;
    dc->mesh->MarkDynamic();
    go->AddComponent<engine::MeshFilter>()->set_mesh(dc->mesh.get());
  }
  dc->gameObject()->set_name(mat ? mat->name() : std::string("MeshUIDrawCall"));
  dc->materialCopy_ = mat ? std::make_unique<engine::Material>(*mat) : std::make_unique<engine::Material>();
  dc->materialCopy_->shader = engine::Ref<engine::Shader>(FindShader(ShaderNameFor(mat)));
  dc->meshRenderer->set_sharedMaterial(dc->materialCopy_.get());
  dc->SetRenderQueue(rq);
  dc->material = engine::Ref<engine::Material>(mat);
  return dc;
}

void MeshUIDrawCall::Destroy(MeshUIDrawCall* dc) {
  if (!dc || !dc->IsAlive() || !dc->gameObject() || !dc->gameObject()->IsAlive()) return;
  dc->meshRenderer->set_sharedMaterial(nullptr);
  dc->materialCopy_.reset();
  dc->material.Reset();
  dc->mesh->Clear();
  dc->widgets.Clear();
  dc->gameObject()->SetActive(false);
  for (auto& pooled : drawcallCache)
    if (pooled.Get() == dc) return;
  drawcallCache.emplace_back(dc);
}

void MeshUIDrawCall::SetRenderQueue(int rq) {
  renderQueue = rq;
  if (materialCopy_) materialCopy_->renderQueue = rq;
}

void MeshUIDrawCall::AddWidget(MeshUIWidget* widget) {
  if (widgets.Contains(widget)) return;
  widgets.Add(widget);
  dirtyType = 2;
}

void MeshUIDrawCall::RemoveWidget(MeshUIWidget* widget) {
  if (widgets.Remove(widget)) dirtyType = 2;
}

void MeshUIDrawCall::SetDirty(bool full) {
  if (full || dirtyType == 0) dirtyType = full ? 2 : 1;
}

TriangleIndexList MeshUIDrawCall::GetTriangleIndexs(int vertexCount, int indexCount) {
  if (indexCount < 0) indexCount = 0;
  if (auto it = triangleIndexCacheDic.find(indexCount); it != triangleIndexCacheDic.end()) return it->second;
  auto list = std::make_shared<std::vector<int>>(static_cast<size_t>(indexCount));
  // 32-bit indices: a draw call of any size draws every quad.
  size_t at = 0;
  for (int v = 0; v < vertexCount && at + 6 <= list->size(); v += 4) {
    int* q = list->data() + at;
    q[0] = v;
    q[1] = v + 1;
    q[2] = v + 2;
    q[3] = v + 2;
    q[4] = v + 3;
    q[5] = v;
    at += 6;
  }
  if (static_cast<int>(triangleIndexCache.size()) > maxTriangleIndexCache) {
    triangleIndexCacheDic.erase(static_cast<int>(triangleIndexCache.front()->size()));
    triangleIndexCache.pop_front();
  }
  TriangleIndexList shared = list;
  triangleIndexCache.push_back(shared);
  triangleIndexCacheDic[indexCount] = shared;
  return shared;
}

void MeshUIDrawCall::Rebuild() {
  MeshUI* ui = MeshUI::s_Singleton;
  if (dirtyType == 1) {
    geometry.ClearVert();
    for (MeshUIObject* root = ui ? ui->uiObjHead : nullptr; root; root = root->Next())
      root->filleDrawcallVerts(this, geometry);
    // A widget whose vertex count changed without asking for a full rebuild would leave the positions out
    // of step with the uvs, colours and triangles: rebuild in full then.
    if (geometry.verts.size() == geometry.uvs.size()) {
      mesh->SetVertices(geometry.verts.buffer(), static_cast<size_t>(geometry.verts.size()));
      mesh->RecalculateBounds();
    } else {
      dirtyType = 2;
    }
  }
  if (dirtyType == 2) {
    geometry.Clear();
    for (MeshUIObject* root = ui ? ui->uiObjHead : nullptr; root; root = root->Next()) root->fillDrawcall(this, geometry);
    int n = geometry.verts.size();
    int k = n / 2 * 3;
    if (!triangeleIndexs || static_cast<int>(triangeleIndexs->size()) != k) triangeleIndexs = GetTriangleIndexs(n, k);
    // The mesh takes only the vertices in use: the storage past them holds leftovers. Emptying the index
    // list first (rather than clearing the whole mesh) lets the vertex count change while every channel
    // keeps its memory, so a steady rebuild allocates nothing.
    mesh->SetTriangles(nullptr, 0, 0, false);
    mesh->SetVertices(geometry.verts.buffer(), static_cast<size_t>(n));
    mesh->SetUVs(0, geometry.uvs.buffer(), static_cast<size_t>(n));
    mesh->SetColors(geometry.colors.buffer(), static_cast<size_t>(n));
    mesh->SetTriangles(triangeleIndexs->data(), triangeleIndexs->size());
  }
  dirtyType = 0;
}

}  // namespace Pellux
