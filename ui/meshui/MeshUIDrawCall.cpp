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
  dc->written_.clear();
  dc->order_.clear();
  dc->vertCount_ = 0;
  dc->walkedVersion_ = ~uint64_t{0};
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
  if (dirtyType == 0) return;
  // The widgets in drawing order: the last walk's while no root's list or place changed since (every removal
  // changes them, so those widgets are all there; every rebuild leaves them the ones written), else a walk
  // over the drawing roots.
  const uint64_t version = MeshUIObject::DrawListVersion();
  if (version != walkedVersion_) {
    order_.clear();
    MeshUI* ui = MeshUI::s_Singleton;
    for (MeshUIObject* root = ui ? ui->uiObjHead : nullptr; root; root = root->Next()) root->fillDrawcall(this, order_);
    walkedVersion_ = version;
  }
  // A widget whose vertex count changed, or a new order, needs new uvs, colours and triangles: a full build,
  // even when only a position refresh was asked for.
  bool same = order_.size() == written_.size() && mesh->vertexCount() == vertCount_;
  for (size_t i = 0; same && i < order_.size(); ++i)
    same = order_[i] == written_[i].widget && order_[i]->Geometry().VertCount() == written_[i].count;
  if (!same) {
    BuildInFull();
  } else if (vertCount_ > 0) {
    engine::Vector3* verts = mesh->WriteVertices(static_cast<size_t>(vertCount_));
    const bool full = dirtyType == 2;
    engine::Vector2* uvs = full ? mesh->WriteUVs(0) : nullptr;
    engine::Color* colors = full ? mesh->WriteColors() : nullptr;
    int at = 0;
    for (Written& w : written_) {
      if (full && w.widget->FillMark() != w.fill) {
        w.widget->ApplyGeoetry(verts + at, uvs + at, colors + at);
        w.fill = w.widget->FillMark();
      } else {
        w.widget->ApplyVert(verts + at);
      }
      at += w.count;
    }
    SetBoundsFromWidgets();
  }
  dirtyType = 0;
}

void MeshUIDrawCall::BuildInFull() {
  written_.clear();
  int n = 0;
  for (MeshUIWidget* w : order_) {
    written_.push_back({w, w->Geometry().VertCount(), w->FillMark()});
    n += written_.back().count;
  }
  vertCount_ = n;
  int k = n / 2 * 3;
  if (!triangeleIndexs || static_cast<int>(triangeleIndexs->size()) != k) triangeleIndexs = GetTriangleIndexs(n, k);
  // The mesh takes only the vertices in use. Emptying the index list first (rather than clearing the whole
  // mesh) lets the vertex count change while every channel keeps its memory, so a steady rebuild allocates
  // nothing.
  mesh->SetTriangles(nullptr, 0, 0, false);
  engine::Vector3* verts = mesh->WriteVertices(static_cast<size_t>(n));
  engine::Vector2* uvs = mesh->WriteUVs(0);
  engine::Color* colors = mesh->WriteColors();
  int at = 0;
  for (const Written& w : written_) {
    w.widget->ApplyGeoetry(verts + at, uvs + at, colors + at);
    at += w.count;
  }
  mesh->SetTriangles(triangeleIndexs->data(), triangeleIndexs->size(), 0, false);
  SetBoundsFromWidgets();
}

// Whole quads are all drawn, so the union of the widgets' boxes holds what the mesh draws (and culling
// needs no tighter box); vertices past the last whole quad are left out of the index list, and the mesh
// measures those itself.
void MeshUIDrawCall::SetBoundsFromWidgets() {
  if (vertCount_ % 4 != 0) {
    mesh->RecalculateBounds();
    return;
  }
  bool any = false;
  engine::Vector3 lo(0, 0, 0), hi(0, 0, 0);
  for (const Written& w : written_) {
    if (w.count == 0) continue;
    const MeshUIGeometry& g = w.widget->Geometry();
    lo = any ? glm::min(lo, g.boundsMin) : g.boundsMin;
    hi = any ? glm::max(hi, g.boundsMax) : g.boundsMax;
    any = true;
  }
  mesh->set_bounds(engine::Bounds::FromMinMax(lo, hi));
}

}  // namespace Pellux
