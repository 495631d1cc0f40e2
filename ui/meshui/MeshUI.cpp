/*
 * Groups world-space widgets into draw calls by material and drives their updates once a frame.
 * DrawWidget finds or creates a draw call with room and links it with the widget and its root;
 * UnDrawWidget undoes this and destroys a draw call left without widgets. After the engine's
 * updates, AfterUpdate runs the active roots and then rebuilds the draw calls. The drawcalls map,
 * keyed by material instance id, and the root list are the shared state, so both must drop an
 * object before it dies.
 */
#include "ui/meshui/MeshUI.h"

#include <algorithm>
#include <unordered_set>

#include "engine/core/Engine.h"
#include "engine/core/Transform.h"
#include "ui/meshui/MeshUIObject.h"
#include "ui/meshui/MeshUIWidget.h"

namespace Pellux {

// Each engine starts the mesh UI afresh: the draw calls, roots and widgets of the last one are gone.
KESTRA_REGISTRATION_STEP {
  engine::EngineModule module{"meshui"};
  module.engineStarted = [](const engine::EngineOptions&) { MeshUI::ResetForNewEngine(); };
  engine::Engine::AddModule(module);
}

namespace {

// DrawCallsOf returns a reference, so its empty answer needs a vector that outlives the call.
const std::vector<MeshUIDrawCall*> kNoDrawCalls;
}  // namespace

MeshUI::MeshUI() {
  camera = engine::Ref<engine::Camera>(engine::Camera::main());
  if (engine::Camera* cam = camera.Get()) camTran = engine::Ref<engine::Transform>(cam->transform());
}

MeshUI* MeshUI::Singleton() {
  if (!s_Singleton) s_Singleton = new MeshUI();
  // Repeated on each access, so an instance made before any engine was running still gets its hook
  // later.
  s_Singleton->EnsureFrameHook();
  return s_Singleton;
}

void MeshUI::ResetForNewEngine() {
  delete s_Singleton;
  s_Singleton = nullptr;
  // This value and the statics below live outside the instance, so deleting it does not restore
  // them.
  renderQueueStart = 3010;
  MeshUIDrawCall::ResetStatics();
  MeshUIObject::ResetStatics();
}

void MeshUI::EnsureFrameHook() {
  engine::Engine* e = engine::Engine::Current();
  if (!e || hookEngine_ == e) return;
  hookEngine_ = e;
  hookId_ = e->AddAfterUpdateHook([] { MeshUI::AfterUpdate(); });
}

void MeshUI::AfterUpdate() {
  if (!s_Singleton) return;
  // Roots first, so that a change reaches the draw calls' meshes in the same frame. The list is copied: an
  // update may enable, disable or destroy roots and widgets. A root that leaves the list (destroyed at
  // once, perhaps) is skipped: once any has left, the rest of the copy is checked against the list.
  MeshUI* ui = s_Singleton;
  // Static so that the storage is reused from frame to frame; the contents are refilled on each
  // call.
  static std::vector<MeshUIObject*> roots;
  static std::unordered_set<const MeshUIObject*> still;
  roots.assign(ui->activedMeshUIObject.begin(), ui->activedMeshUIObject.end());
  uint64_t removals = ui->rootRemovals_;
  bool checked = false;
  MeshUIObject::CaptureCamera();
  for (MeshUIObject* root : roots) {
    // Example: the copy holds A, B and C, and A's update removes B. The count differs, still
    // becomes A and C, B is skipped without being dereferenced, and C is updated. Comparing counts
    // avoids building the set in frames where no root leaves.
    if (ui->rootRemovals_ != removals) {
      still.clear();
      still.insert(ui->activedMeshUIObject.begin(), ui->activedMeshUIObject.end());
      removals = ui->rootRemovals_;
      checked = true;
    }
    if (checked && !still.count(root)) continue;
    if (root->isActiveAndEnabled()) root->UpdateFrame();
  }
  MeshUIObject::ReleaseCamera();
  static std::vector<engine::Ref<MeshUIDrawCall>> dcs;
  dcs.clear();
  // Copied as references because a Rebuild may change the active list; each one is resolved again
  // just before its turn.
  for (MeshUIDrawCall* dc : MeshUIDrawCall::Active()) dcs.emplace_back(dc);
  for (auto& d : dcs)
    if (MeshUIDrawCall* dc = d.Get(); dc && dc->gameObject()->activeInHierarchy()) dc->Rebuild();
}

engine::Camera* MeshUI::UICamera() { return Singleton()->camera.Get(); }
void MeshUI::SetUICamera(engine::Camera* cam) {
  MeshUI* ui = Singleton();
  ui->camera = engine::Ref<engine::Camera>(cam);
  ui->camTran = cam ? engine::Ref<engine::Transform>(cam->transform()) : engine::Ref<engine::Transform>();
}
engine::Transform* MeshUI::UICameraTran() { return Singleton()->camTran.Get(); }
float MeshUI::Scale() { return Singleton()->scale; }
void MeshUI::SetScale(float s) { Singleton()->scale = s; }
int MeshUI::DrawCallVertCapacity() { return Singleton()->drawCallVertCapacity; }
void MeshUI::SetDrawCallVertCapacity(int capacity) {
  MeshUI* ui = Singleton();
  ui->drawCallVertCapacity = capacity;
  // Integer division: 1000 vertices allow 166 widgets. A capacity below 6 gives 0, so no existing
  // draw call accepts a widget and each newly placed one gets its own.
  ui->drawCallWidgetCapacity = capacity / 6;
}
int MeshUI::DrawCallWidgetCapacity() { return Singleton()->drawCallWidgetCapacity; }
int MeshUI::MaxTriangleIndexCache() { return MeshUIDrawCall::maxTriangleIndexCache; }
void MeshUI::SetMaxTriangleIndexCache(int n) { MeshUIDrawCall::maxTriangleIndexCache = n; }
float MeshUI::ViewSizeExtend() { return MeshUIObject::viewSizeExtend; }
void MeshUI::SetViewSizeExtend(float e) { MeshUIObject::viewSizeExtend = e; }
float MeshUI::FarClipPlane() { return MeshUIObject::farClipPlane; }
void MeshUI::SetFarClipPlane(float f) { MeshUIObject::farClipPlane = f; }
float MeshUI::InViewJudgeInterval() { return MeshUIObject::inScreenJudgeInterval(); }
void MeshUI::SetInViewJudgeInterval(float seconds) { MeshUIObject::set_inScreenJudgeInterval(seconds); }
unsigned MeshUI::InViewJudgePerFrame() { return MeshUIObject::inScreenJudgePerFrame(); }
void MeshUI::SetInViewJudgePerFrame(unsigned n) { MeshUIObject::set_inScreenJudgePerFrame(n); }

void MeshUI::SetShaderGetFunc(ShaderGetFunc shaderGetFunc) { MeshUIDrawCall::getShaderFunc = std::move(shaderGetFunc); }

void MeshUI::RepeatedFillColor(BetterList<engine::Color>& cols, engine::Color col, int repeat) {
  for (int i = 0; i < repeat; ++i) cols.Add(col);
}

const std::vector<MeshUIDrawCall*>& MeshUI::DrawCallsOf(const engine::Material* mat) const {
  if (!mat) return kNoDrawCalls;
  auto it = drawcalls.find(mat->GetInstanceID());
  return it == drawcalls.end() ? kNoDrawCalls : it->second.drawcalls;
}

void MeshUI::DrawWidget(MeshUIWidget* widget) {
  if (!widget) return;
  MeshUIObject* root = widget->RootObj();
  MeshUIDrawCall* dc = widget->DrawCall();
  MeshUIObject* target = widget->gameObject() ? widget->gameObject()->GetComponentInParent<MeshUIObject>() : nullptr;
  engine::Material* mat = widget->GetMaterial();

  MeshUIDrawCall* old = nullptr;
  // The widget leaves the old draw call now, but an emptied one is destroyed only after the roots
  // have been updated below.
  if (dc && dc->Material() != mat) {
    dc->RemoveWidget(widget);
    old = dc;
    dc = nullptr;
  }
  if (!dc && mat) {
    MaterialEntry& entry = drawcalls[mat->GetInstanceID()];
    if (!entry.material) entry.material = engine::Ref<engine::Material>(mat);
    for (MeshUIDrawCall* candidate : entry.drawcalls) {
      // The limits are tested before the widget is added, so they are soft: at a capacity of 1000,
      // a draw call with 990 vertices still takes a widget of any size.
      if (candidate->VertCount() < drawCallVertCapacity && candidate->WidgetCount() < drawCallWidgetCapacity) {
        dc = candidate;
        break;
      }
    }
    if (!dc) {
      // The first widget's depth sets the queue: depth 2 with the start at 3010 gives 3020.
      // Widgets that join later do not change it here.
      dc = MeshUIDrawCall::Create(mat, widget->Depth() * 5 + renderQueueStart);
      entry.drawcalls.push_back(dc);
    }
    dc->AddWidget(widget);
  }
  // The widget moved to another root, or out from under any, so the former one must let go of it.
  if (target != root && root) root->RemoveWidget(widget);
  // A widget that lost its material leaves its root's list too: that list belongs to the draw call it left,
  // which would go on drawing it.
  if (!dc && target && target == root) target->RemoveWidget(widget);
  if (target) target->AddWidget(dc, widget);
  if (old && old->WidgetCount() == 0) destroyDrawCall(old);
  widget->SetRootObj(target);
  widget->SetDrawCall(dc);
}

void MeshUI::UnDrawWidget(MeshUIWidget* widget) {
  if (!widget) return;
  if (MeshUIObject* root = widget->RootObj()) root->RemoveWidget(widget);
  if (MeshUIDrawCall* dc = widget->DrawCall()) {
    dc->RemoveWidget(widget);
    if (dc->WidgetCount() == 0) destroyDrawCall(dc);
  }
}

void MeshUI::destroyDrawCall(MeshUIDrawCall* dc) {
  // Roots drop their link first, so that none in the list keeps a pointer to the destroyed draw
  // call.
  for (MeshUIObject* root : activedMeshUIObject) root->RemoveDrawCall(dc);
  // Only this draw call leaves its material's set: the others of the material go on taking new widgets.
  if (engine::Material* mat = dc->Material()) {
    auto it = drawcalls.find(mat->GetInstanceID());
    if (it != drawcalls.end()) {
      auto& list = it->second.drawcalls;
      list.erase(std::remove(list.begin(), list.end(), dc), list.end());
      if (list.empty()) drawcalls.erase(it);
    }
  } else {
    // With the material gone there is no id to look up, so every entry is searched. erase already
    // returns the next position; only a kept entry advances the iterator.
    for (auto it = drawcalls.begin(); it != drawcalls.end();) {
      auto& list = it->second.drawcalls;
      list.erase(std::remove(list.begin(), list.end(), dc), list.end());
      it = list.empty() ? drawcalls.erase(it) : std::next(it);
    }
  }
  MeshUIDrawCall::Destroy(dc);
}

void MeshUI::AddRootObject(MeshUIObject* uiObj) {
  // Null and repeated roots are ignored, so a root is updated at most once a frame.
  if (uiObj && std::find(activedMeshUIObject.begin(), activedMeshUIObject.end(), uiObj) == activedMeshUIObject.end())
    activedMeshUIObject.push_back(uiObj);
}

void MeshUI::RemoveRootObject(MeshUIObject* uiObj) {
  // Tells an AfterUpdate under way to check the rest of its copy before touching it.
  ++rootRemovals_;
  MeshUIObject::DrawListChanged();
  activedMeshUIObject.erase(std::remove(activedMeshUIObject.begin(), activedMeshUIObject.end(), uiObj),
                            activedMeshUIObject.end());
  // Reads the leaving root's next link, so the root must still be alive here.
  if (uiObjHead == uiObj) uiObjHead = uiObj->next;
}

}  // namespace Pellux
