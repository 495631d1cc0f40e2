#include "world/SceneObjFilter.h"

#include <list>
#include <vector>

#include "core/Singleton.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Camera.h"

namespace Velk {

namespace {

using Entry = Pellux::AutoFreeComponent<SceneObjFilterEntity>;
using EntityIt = std::list<Entry>::iterator;

// A walk over the entity list notes its next node in a cursor before it handles the current one. Walks
// overlap: the background pass keeps its cursor across frames, and showing or hiding an object may run
// another walk (an OnEnable that sets the quality). Every cursor is registered, so that a walk removing a
// node moves any cursor standing on it to the node after.
struct Cursor;

struct FilterState {
  std::list<Entry> entityList;
  int curQuality = 0;
  engine::Ref<engine::Transform> cameraTran;
  engine::Ref<SceneObjFilter> instance;
  bool disFilterEnable = true;
  bool qualityFilterEnable = true;
  float judgeInterval = 0;
  uint32_t judgePerFrame = 0;
  std::vector<Cursor*> cursors;
};

FilterState& S() {
  static FilterState s;
  return s;
}

struct Cursor {
  EntityIt next;
  explicit Cursor(EntityIt at) : next(at) { S().cursors.push_back(this); }
  ~Cursor() { std::erase(S().cursors, this); }
  Cursor(const Cursor&) = delete;
  Cursor& operator=(const Cursor&) = delete;
  bool AtEnd() const { return next == S().entityList.end(); }
  // The node to handle, the cursor moved past it.
  EntityIt Take() { return next++; }
};

void Erase(EntityIt node) {
  FilterState& s = S();
  for (Cursor* c : s.cursors)
    if (c->next == node) ++c->next;
  s.entityList.erase(node);
}

// The live entity of the node; a destroyed one leaves the list and gives null.
SceneObjFilterEntity* LiveOrErase(EntityIt node) {
  SceneObjFilterEntity* e = node->Get();
  if (!e) Erase(node);
  return e;
}

void SetShown(engine::GameObject* go, bool shown) {
  if (go->activeSelf() != shown) go->SetActive(shown);
}

}  // namespace

// ---- SceneObjFilterConfig ----

int SceneObjFilterConfig::GetFiltrDistance(int layer) const {
  auto it = distanceFilter.find(layer);
  return it == distanceFilter.end() ? 0 : it->second;
}

int64_t SceneObjFilterConfig::GetSqrtFiltrDistance(int layer) {
  auto cached = sqtrDisCache.find(layer);
  if (cached != sqtrDisCache.end()) return cached->second;
  int64_t d = GetFiltrDistance(layer);
  return sqtrDisCache[layer] = d * d;
}

// ---- SceneObjFilterEntity ----

void SceneObjFilterEntity::Awake() { SceneObjFilter::AddEntity(this); }

// ---- SceneObjFilter: the static state ----

// A different value is stored and runs the quality refresh; the same value does nothing.
template <class V>
void SceneObjFilter::ChangeAndRefresh(V& field, V value) {
  if (field == value) return;
  field = value;
  RefreshQuality();
}

int SceneObjFilter::Quality() { return S().curQuality; }
void SceneObjFilter::SetQuality(int value) { ChangeAndRefresh(S().curQuality, value); }
bool SceneObjFilter::DisFilterEnable() { return S().disFilterEnable; }
void SceneObjFilter::SetDisFilterEnable(bool value) { ChangeAndRefresh(S().disFilterEnable, value); }
bool SceneObjFilter::QualityFilterEnable() { return S().qualityFilterEnable; }
void SceneObjFilter::SetQualityFilterEnable(bool value) { ChangeAndRefresh(S().qualityFilterEnable, value); }

float SceneObjFilter::JudgeInterval() { return S().judgeInterval; }
void SceneObjFilter::SetJudgeInterval(float value) {
  S().judgeInterval = value;
  if (SceneObjFilter* f = S().instance.Get(); f && f->intervalPerform) f->intervalPerform->SetInterval(value);
}

uint32_t SceneObjFilter::JudgePerFrame() { return S().judgePerFrame; }
void SceneObjFilter::SetJudgePerFrame(uint32_t value) {
  S().judgePerFrame = value;
  if (SceneObjFilter* f = S().instance.Get(); f && f->intervalPerform) f->intervalPerform->SetPerformPerFrame(value);
}

engine::Transform* SceneObjFilter::CameraTran() {
  FilterState& s = S();
  if (engine::Transform* t = s.cameraTran.Get()) return t;
  engine::Camera* cam = engine::Camera::main();
  if (!cam) return nullptr;
  s.cameraTran = engine::Ref<engine::Transform>(cam->transform());
  return cam->transform();
}
void SceneObjFilter::SetCameraTran(engine::Transform* value) { S().cameraTran = engine::Ref<engine::Transform>(value); }

SceneObjFilter* SceneObjFilter::Instance() { return S().instance.Get(); }
size_t SceneObjFilter::EntityCount() { return S().entityList.size(); }

void SceneObjFilter::AddEntity(SceneObjFilterEntity* entity) {
  if (!entity || !entity->IsAlive()) return;
  SetShown(entity->gameObject(), S().curQuality >= entity->qualityFilterThreshold);
  S().entityList.emplace_back(entity);
}

// ---- the two rules ----

void SceneObjFilter::RefreshQuality() {
  FilterState& s = S();
  Cursor cursor(s.entityList.begin());
  while (!cursor.AtEnd()) {
    SceneObjFilterEntity* e = LiveOrErase(cursor.Take());
    if (!e) continue;
    // Showing or hiding runs the object's callbacks, which may destroy it: hold it by a handle from here.
    engine::Ref<SceneObjFilterEntity> entity(e);
    if (s.qualityFilterEnable && s.curQuality < e->qualityFilterThreshold) {
      SetShown(e->gameObject(), false);
      continue;
    }
    SetShown(e->gameObject(), true);
    SceneObjFilter* filter = s.instance.Get();
    if (filter && s.disFilterEnable && entity) filter->JudgeDistance(entity.Get());
  }
}

void SceneObjFilter::JudgeDistance(SceneObjFilterEntity* entity) {
  engine::Transform* cam = CameraTran();
  if (!cam) return;
  SceneObjFilterConfig* cfg = config.Get();
  if (!cfg) {
    if (entity->missingConfigReported_ != GetInstanceID()) {
      entity->missingConfigReported_ = GetInstanceID();
      engine::Debug::LogError("场景SceneObjFiter缺少过滤配置");
    }
    return;
  }
  int64_t sqrDistance = cfg->GetSqrtFiltrDistance(entity->lodLayer);
  if (sqrDistance == 0) {
    SetShown(entity->gameObject(), true);
    return;
  }
  engine::Vector3 d = cam->position() - entity->transform()->position();
  double sqr = static_cast<double>(d.x) * d.x + static_cast<double>(d.y) * d.y + static_cast<double>(d.z) * d.z;
  SetShown(entity->gameObject(), sqr <= static_cast<double>(sqrDistance));
}

// The pass's step. With the quality rule off the threshold does not count, as in the quality refresh.
void SceneObjFilter::Step(SceneObjFilterEntity* entity) {
  FilterState& s = S();
  if (!s.disFilterEnable) return;
  if (s.qualityFilterEnable && s.curQuality < entity->qualityFilterThreshold) return;
  JudgeDistance(entity);
}

engine::Routine SceneObjFilter::Pass(engine::Ref<SceneObjFilter> self) {
  Cursor cursor(S().entityList.begin());
  while (!cursor.AtEnd()) {
    SceneObjFilterEntity* e = LiveOrErase(cursor.Take());
    if (!e) continue;
    SceneObjFilter* filter = self.Get();
    if (!filter || !filter->intervalPerform) co_return;
    if (filter->intervalPerform->OnStepPerform(e)) co_await engine::NextFrame{};
  }
}

// ---- lifecycle ----

void SceneObjFilter::Awake() {
  FilterState& s = S();
  s.instance = engine::Ref<SceneObjFilter>(this);
  engine::Ref<SceneObjFilter> self(this);
  intervalPerform = std::make_unique<Pellux::IntervalPerform<SceneObjFilterEntity*>>(
      s.judgeInterval, s.judgePerFrame, [self]() { return Pass(self); },
      [this](SceneObjFilterEntity* e) { Step(e); }, "SceneObjFilter");
}

void SceneObjFilter::OnEnable() {
  if (intervalPerform) intervalPerform->Resume();
}

void SceneObjFilter::OnDisable() {
  if (intervalPerform) intervalPerform->Pause();
}

void SceneObjFilter::OnDestroy() {
  if (intervalPerform) intervalPerform->Dispose();
  intervalPerform.reset();
  if (S().instance.Raw() == this) S().instance.Reset();
}

KESTRA_REGISTER_TYPE(SceneObjFilterConfig, "Velk.SceneObjFilterConfig", "ScriptableObject") {
  type.Field("distanceFilter", &SceneObjFilterConfig::distanceFilter);
}
KESTRA_REGISTER_TYPE(SceneObjFilterEntity, "Velk.SceneObjFilterEntity", "ScriptBehaviour") {
  type.Field("qualityFilterThreshold", &SceneObjFilterEntity::qualityFilterThreshold);
  type.Field("lodLayer", &SceneObjFilterEntity::lodLayer);
}
KESTRA_REGISTER_TYPE(SceneObjFilter, "Velk.SceneObjFilter", "ScriptBehaviour") {
  type.Field("config", &SceneObjFilter::config);
}

}  // namespace Velk
