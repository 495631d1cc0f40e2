/*
 * Keeps the drawing roots in a doubly linked list that starts at MeshUI's uiObjHead, ordered by
 * falling camera depth, and each root's widgets in one list per draw call. UpdateFrame measures
 * the depth first, because scale and list position depend on it, then sorts the queued widget
 * lists and moves the root among its neighbours. Apart from that, a routine spread over frames
 * judges visibility and links or unlinks roots through setDraw. Changes of order raise the draw
 * list version and mark draw calls dirty. The camera pose, scale cache and judging lists are
 * shared by all roots.
 */
#include "ui/meshui/MeshUIObject.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "ui/meshui/MeshUI.h"
#include "ui/meshui/MeshUIDrawCall.h"
#include "ui/meshui/MeshUIEffectPanel.h"
#include "ui/meshui/MeshUIWidget.h"

namespace Pellux {

KESTRA_REGISTER_TYPE(MeshUIObject, "Pellux.MeshUIObject", "ScriptBehaviour") {}

namespace {
// A root the judging passes visit, with its scene object: a root whose component or object is gone is
// dropped at the end of the pass that finds it.
struct JudgedRoot {
  engine::Ref<MeshUIObject> root;
  engine::Ref<engine::GameObject> object;
};
}  // namespace

// State common to all roots. New roots wait in meshUIObjectsCache until a judging pass moves them
// to meshUIObjects; judged holds the addresses already enrolled there, so a root is not visited
// twice in a pass.
struct MeshUIObject::Statics {
  std::unique_ptr<IntervalPerform<MeshUIObject*>> intervalPerform;
  std::vector<JudgedRoot> meshUIObjects;
  std::unordered_set<const MeshUIObject*> judged;
  std::vector<JudgedRoot> meshUIObjectsCache;
  std::vector<const MeshUIObject*> removeObjects;
  float cacheScale = 0, cacheFov = 0, cacheScaleFactor = 0;
  int cacheScreenHeight = 0;
  // The frame in which the scale was last checked; -1 matches no real frame, so the first call
  // computes.
  long long scaleFrame = -1;
  // The captured camera: its world-to-local matrix and the rotation that faces it.
  bool cameraCaptured = false;
  engine::Matrix4x4 cameraWorldToLocal{1.0f};
  engine::Quaternion facing = engine::math::Identity();
};

MeshUIObject::Statics& MeshUIObject::S() {
  static Statics s;
  return s;
}

// The draw list version is left to run on: restarting it could make it equal a count that a draw
// call still remembers.
void MeshUIObject::ResetStatics() {
  Statics& s = S();
  s.intervalPerform.reset();
  s.meshUIObjects.clear();
  s.judged.clear();
  s.meshUIObjectsCache.clear();
  s.removeObjects.clear();
  s.cacheScale = s.cacheFov = s.cacheScaleFactor = 0;
  s.cacheScreenHeight = 0;
  s.scaleFrame = -1;
  s.cameraCaptured = false;
  viewSizeExtend = 0.3f;
  farClipPlane = 60.0f;
}

// Built on first use, so a setting can be read or changed before any root exists. After
// ResetStatics the next call builds a new worker with the default settings.
IntervalPerform<MeshUIObject*>& MeshUIObject::GetIntervalPerform() {
  Statics& s = S();
  if (!s.intervalPerform)
    s.intervalPerform = std::make_unique<IntervalPerform<MeshUIObject*>>(
        1.0f, 3u, [] { return AnsycInScreenJudge(); }, [](MeshUIObject* obj) { InScreenJudgeStepPerform(obj); },
        "MeshUIObject");
  return *s.intervalPerform;
}

float MeshUIObject::inScreenJudgeInterval() { return GetIntervalPerform().Interval(); }
void MeshUIObject::set_inScreenJudgeInterval(float seconds) { GetIntervalPerform().SetInterval(seconds); }
unsigned MeshUIObject::inScreenJudgePerFrame() { return GetIntervalPerform().PerformPerFrame(); }
void MeshUIObject::set_inScreenJudgePerFrame(unsigned n) { GetIntervalPerform().SetPerformPerFrame(n); }

MeshUIObject::MeshUIObject() = default;
MeshUIObject::~MeshUIObject() {
  // Existed is asked first because the manager may already be gone at teardown.
  if (MeshUI::Existed()) MeshUI::Singleton()->RemoveRootObject(this);
}

void MeshUIObject::Awake() {
  GetIntervalPerform();
  tran = engine::Ref<engine::Transform>(transform());
  MeshUI::Singleton()->AddRootObject(this);
}

// Only staged here: a judging pass can be suspended between frames, and the list it walks should
// not grow under it. The root joins at the start of the next pass.
void MeshUIObject::Start() { S().meshUIObjectsCache.push_back({engine::Ref<MeshUIObject>(this), engine::Ref<engine::GameObject>(gameObject())}); }

void MeshUIObject::OnEnable() { setDraw(true); }
void MeshUIObject::OnDisable() { setDraw(false); }

void MeshUIObject::OnDestroy() {
  setDraw(false);
  // setDraw returns early for a root that was not drawing, so the version is raised here for that
  // case too.
  DrawListChanged();
  tran.Reset();
  if (MeshUI::Existed()) MeshUI::Singleton()->RemoveRootObject(this);
  // Widgets that stay (only this component went) read their root as none.
  for (MeshUIWidget* w : widgetHash)
    if (w->RootObj() == this) w->SetRootObj(nullptr);
}

engine::Vector3 MeshUIObject::Pos() const {
  engine::Transform* t = tran.Raw();
  return t ? t->position() : engine::Vector3(0, 0, 0);
}

const MeshUIObject::WidgetList* MeshUIObject::WidgetsIn(MeshUIDrawCall* dc) const {
  auto it = widgets.find(dc);
  return it == widgets.end() ? nullptr : it->second.get();
}

void MeshUIObject::CaptureCamera() {
  Statics& s = S();
  engine::Transform* cam = MeshUI::UICameraTran();
  s.cameraCaptured = cam != nullptr;
  if (!cam) return;
  s.cameraWorldToLocal = cam->worldToLocalMatrix();
  // Built from the camera's viewing direction, not from the line to each root, so one rotation
  // serves all roots and the boards lie parallel to the screen.
  s.facing = engine::math::LookRotation(cam->forward());
}

void MeshUIObject::ReleaseCamera() { S().cameraCaptured = false; }

// The depth is the z in camera space, not the straight distance: a root 4 ahead and 3 to the side
// has 4, not 5. Without a camera the last value stays.
void MeshUIObject::RefreshDepth() {
  const Statics& s = S();
  if (s.cameraCaptured) {
    disToCamera = (s.cameraWorldToLocal * engine::Vector4(Pos(), 1.0f)).z;
    return;
  }
  engine::Transform* cam = MeshUI::UICameraTran();
  if (cam) disToCamera = cam->InverseTransformPoint(Pos()).z;
}

void MeshUIObject::SetDrawCallsDirty() {
  for (MeshUIDrawCall* dc : drawcallHash) dc->SetDirty(true);
}

void MeshUIObject::UpdateFrame() {
  RefreshDepth();
  SyncRotation();
  SyncScale();
  // By index: a panel destroyed meanwhile has left the list.
  for (size_t i = 0; i < container.size(); ++i) container[i]->UpdateSortUI();
  for (size_t i = 0; i < widgetHash.size(); ++i) widgetHash[i]->updateTransform();
  // Lists queued by AddWidget and SortWidget are sorted once here, lowest Depth first. A list can
  // have become empty since it was queued, hence the size check before its first item is read.
  // That item stands for the whole list, whose widgets share one draw call.
  for (WidgetList* list : waitForSort) {
    if (list->size() == 0) continue;
    DrawListChanged();
    list->Sort([](MeshUIWidget* const& a, MeshUIWidget* const& b) { return a->Depth() - b->Depth(); });
    if (MeshUIDrawCall* dc = (*list)[0]->DrawCall()) dc->SetDirty(true);
  }
  waitForSort.clear();

  // A root that is not drawing has no links, so there is no place to correct.
  if (!drawing) return;
  MeshUI* ui = MeshUI::Singleton();
  MeshUIObject* passed = nullptr;
  if (disToCamera > 0) {
    // Walks toward the head past nearer roots. With depths 10, 4, 7 the root at 7 passes 4 and
    // stops at 10, which gives 10, 7, 4. Having passed one, it cannot be the head, so unlinking
    // needs no head check.
    for (MeshUIObject* r = prior; r && r->disToCamera < disToCamera; r = r->prior) passed = r;
    if (!passed) return;
    // Unlink, then link in before the last root passed toward the head.
    if (prior) prior->next = next;
    if (next) next->prior = prior;
    prior = passed->prior;
    next = passed;
    if (passed->prior) passed->prior->next = this;
    else ui->uiObjHead = this;
    passed->prior = this;
  } else if (disToCamera < 0) {
    // Behind the camera the root moves toward the tail instead, past roots of greater depth. It
    // may be the head here, so the head is moved on before the unlinking.
    for (MeshUIObject* r = next; r && r->disToCamera > disToCamera; r = r->next) passed = r;
    if (!passed) return;
    if (ui->uiObjHead == this) ui->uiObjHead = next;
    if (prior) prior->next = next;
    if (next) next->prior = prior;
    next = passed->next;
    prior = passed;
    if (passed->next) passed->next->prior = this;
    passed->next = this;
  } else {
    return;
  }
  DrawListChanged();
  SetDrawCallsDirty();
}

void MeshUIObject::setDraw(bool draw) {
  // Besides saving work, this keeps a root from being linked twice, which would corrupt the list.
  if (drawing == draw) return;
  drawing = draw;
  DrawListChanged();
  MeshUI* ui = MeshUI::Singleton();
  if (!draw) {
    if (ui->uiObjHead == this) ui->uiObjHead = next;
    if (prior) prior->next = next;
    if (next) next->prior = prior;
    prior = next = nullptr;
  } else if (!ui->uiObjHead) {
    ui->uiObjHead = this;
  } else {
    MeshUIObject* before = nullptr;
    MeshUIObject* at = ui->uiObjHead;
    // Skips the farther roots and goes in before the first one at the same depth or nearer. The
    // stored depth is used, so a root not yet measured (0) lands behind all those in front of the
    // camera until UpdateFrame moves it.
    while (at && at->disToCamera > disToCamera) {
      before = at;
      at = at->next;
    }
    prior = before;
    next = at;
    if (at) at->prior = this;
    if (before) before->next = this;
    else ui->uiObjHead = this;
  }
  SetDrawCallsDirty();
}

void MeshUIObject::SyncRotation() {
  engine::Transform* t = tran.Raw();
  if (!t) return;
  if (const Statics& s = S(); s.cameraCaptured) {
    t->set_rotation(s.facing);
    return;
  }
  engine::Transform* cam = MeshUI::UICameraTran();
  if (cam) t->set_forward(cam->forward());
}

void MeshUIObject::SyncScale() {
  engine::Transform* t = tran.Raw();
  if (!t) return;
  // The factor is for depth 1 and the visible height grows linearly with depth, so the product
  // keeps the size on screen constant.
  float s = scaleFactor() * disToCamera;
  t->set_localScale({s, s, s});
}

float MeshUIObject::scaleFactor() {
  Statics& s = S();
  long long frame = engine::Time::s.frameCount;
  if (frame == s.scaleFrame) return s.cacheScaleFactor;
  engine::Camera* cam = MeshUI::UICamera();
  float fov = cam ? cam->fieldOfView : 0.0f;
  float scale = MeshUI::Scale();
  int screenHeight = engine::Screen::height();
  if (fov != s.cacheFov || scale != s.cacheScale || screenHeight != s.cacheScreenHeight) {
    s.cacheFov = fov;
    s.cacheScale = scale;
    s.cacheScreenHeight = screenHeight;
    // A screen height of 0 gives a factor of 0 instead of a division by zero.
    s.cacheScaleFactor =
        screenHeight != 0 ? 2.0f * std::tan(fov * 0.5f / 180.0f * 3.1415927f) * scale / static_cast<float>(screenHeight) : 0.0f;
  }
  s.scaleFrame = frame;
  return s.cacheScaleFactor;
}

void MeshUIObject::InScreenJudge() {
  engine::Transform* t = tran.Raw();
  engine::Camera* cam = MeshUI::UICamera();
  if (!t || !cam) return;
  engine::Vector3 vp = cam->WorldToViewportPoint(Pos());
  // Also for a drawing root: one that has not had its first update yet still holds the depth 0 of its
  // creation and would be judged behind the camera.
  RefreshDepth();
  const float e = viewSizeExtend;
  // The viewport runs from 0 to 1, and the margin widens it on each side: with 0.3 a root at x =
  // 1.2 still counts as inside, one at 1.3 does not. The margin keeps a board whose origin has
  // just left the screen.
  bool inside = -e < vp.x && vp.x < 1 + e && -e < vp.y && vp.y < 1 + e && cam->nearClipPlane < disToCamera &&
                disToCamera < farClipPlane;
  if (!inside && drawing) {
    setDraw(false);
  } else if (inside && !drawing) {
    setDraw(true);
    // Turned at once, so that the board does not appear with the rotation it had when it was
    // hidden.
    SyncRotation();
  }
}

void MeshUIObject::InScreenJudgeStepPerform(MeshUIObject* obj) { obj->InScreenJudge(); }

engine::Routine MeshUIObject::AnsycInScreenJudge() {
  Statics& s = S();
  if (!s.meshUIObjectsCache.empty()) {
    for (JudgedRoot& staged : s.meshUIObjectsCache)
      if (staged.object && staged.root && s.judged.insert(staged.root.Get()).second) s.meshUIObjects.push_back(staged);
    s.meshUIObjectsCache.clear();
  }
  for (size_t i = 0; i < s.meshUIObjects.size(); ++i) {
    MeshUIObject* root = s.meshUIObjects[i].root.Get();
    if (!root || !s.meshUIObjects[i].object) {
      // Raw gives the address without a liveness check; it serves only as a key and is not
      // dereferenced.
      s.removeObjects.push_back(s.meshUIObjects[i].root.Raw());
      continue;
    }
    // A disabled root must be skipped, because judging it inside would link it into the draw list
    // again after OnDisable took it out.
    if (!root->isActiveAndEnabled()) continue;
    // A true result ends this frame's share. Roots can die while the routine waits, so each entry
    // is tested when its turn comes.
    if (s.intervalPerform && s.intervalPerform->OnStepPerform(root)) co_await engine::NextFrame{};
  }
  // Removal waits until the walk is over, so the indices stay valid across the suspensions.
  // Erasing from judged as well lets a later root at the same address be enrolled.
  if (!s.removeObjects.empty()) {
    std::unordered_set<const MeshUIObject*> gone(s.removeObjects.begin(), s.removeObjects.end());
    std::erase_if(s.meshUIObjects, [&](const JudgedRoot& r) { return gone.count(r.root.Raw()) > 0; });
    for (const MeshUIObject* r : gone) s.judged.erase(r);
    s.removeObjects.clear();
  }
}

void MeshUIObject::AddWidget(MeshUIDrawCall* dc, MeshUIWidget* widget) {
  if (!dc || !widget) return;
  auto& slot = widgets[dc];
  if (!slot) {
    slot = std::make_unique<WidgetList>();
    drawcallHash.push_back(dc);
  }
  WidgetList* list = slot.get();
  if (auto it = widgetLookup.find(widget); it != widgetLookup.end()) {
    // Already in this draw call's list: nothing changes and no sort is queued. Otherwise the
    // widget leaves its old list first, so it is in one list at a time.
    if (it->second == list) return;
    it->second->Remove(widget);
    widgetLookup.erase(it);
  }
  list->Add(widget);
  DrawListChanged();
  widgetLookup[widget] = list;
  if (std::find(widgetHash.begin(), widgetHash.end(), widget) == widgetHash.end()) widgetHash.push_back(widget);
  // The widget was appended at the end, so it takes its place by Depth only at the next
  // UpdateFrame.
  if (std::find(waitForSort.begin(), waitForSort.end(), list) == waitForSort.end()) waitForSort.push_back(list);
}

// Taking one widget out keeps the others in order, so no sort is queued. The list stays even when
// empty and is reused if the draw call gets widgets again.
void MeshUIObject::RemoveWidget(MeshUIWidget* widget) {
  auto it = widgetLookup.find(widget);
  if (it == widgetLookup.end()) return;
  it->second->Remove(widget);
  DrawListChanged();
  widgetLookup.erase(it);
  widgetHash.erase(std::remove(widgetHash.begin(), widgetHash.end(), widget), widgetHash.end());
}

void MeshUIObject::RemoveDrawCall(MeshUIDrawCall* drawcall) {
  auto it = widgets.find(drawcall);
  if (it == widgets.end()) return;
  WidgetList* list = it->second.get();
  DrawListChanged();
  for (MeshUIWidget* w : *list) {
    widgetLookup.erase(w);
    widgetHash.erase(std::remove(widgetHash.begin(), widgetHash.end(), w), widgetHash.end());
  }
  list->Clear();
  // The queue holds bare pointers to lists owned by the widgets map, so the list must leave it
  // before the erase below frees it.
  waitForSort.erase(std::remove(waitForSort.begin(), waitForSort.end(), list), waitForSort.end());
  widgets.erase(it);
  drawcallHash.erase(std::remove(drawcallHash.begin(), drawcallHash.end(), drawcall), drawcallHash.end());
}

void MeshUIObject::SortWidget(MeshUIWidget* widget) {
  auto it = widgetLookup.find(widget);
  if (it == widgetLookup.end()) return;
  if (std::find(waitForSort.begin(), waitForSort.end(), it->second) == waitForSort.end()) waitForSort.push_back(it->second);
}

void MeshUIObject::fillDrawcall(MeshUIDrawCall* dc, std::vector<MeshUIWidget*>& order) const {
  auto it = widgets.find(dc);
  if (it == widgets.end()) return;
  for (MeshUIWidget* w : *it->second) order.push_back(w);
}

// Inactive children are visited too, and get no root, so they do not stay registered with a former
// one.
void MeshUIObject::RefreshWidgetsRootObj() {
  for (MeshUIWidget* w : gameObject()->GetComponentsInChildren<MeshUIWidget>(true))
    w->MoveToRoot(w->isActiveAndEnabled() ? this : nullptr);
}

// A null or already listed panel is ignored, so UpdateFrame updates each panel once.
void MeshUIObject::addEffectSort(MeshUIEffectPanel* uiSort) {
  if (uiSort && std::find(container.begin(), container.end(), uiSort) == container.end()) container.push_back(uiSort);
}

void MeshUIObject::removeEffectSort(MeshUIEffectPanel* uiSort) {
  container.erase(std::remove(container.begin(), container.end(), uiSort), container.end());
}

}  // namespace Pellux
