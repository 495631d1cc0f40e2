/*
 * Turns effect ids into pooled instances and takes them back. A request passes the budget test,
 * becomes a path and then an asset identity, and ends in a pool callback that pins the level
 * filter before the user's callback runs; Recycle undoes the pin before the object returns to the
 * pool. The budget rests on two weight tables and m_CurrentWidget, while the level lives in the
 * static EffectLevelFilter::Level, which Awake and SetFilterLevel write. The script functions at
 * the end look up the singleton on each call and forward to it.
 */
#include "render/EffectManager.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "assets/GameObjectPool.h"
#include "assets/ResourceManager.h"
#include "core/Tools.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"

namespace engine {
KESTRA_RECORD_IO(Velk::EffectManager::IntervalData, Key("start", v.start), Key("end", v.end),
                 Key("widget", v.widget))
}  // namespace engine

namespace Velk {

// m_CurrentWidget is not among the registered fields: it starts at 0, where no positive weight is
// filtered.
KESTRA_REGISTER_TYPE(EffectManager, "Velk.EffectManager", "ScriptBehaviour") {
  type.Field("m_FilterLevel", &EffectManager::m_FilterLevel);
  type.Field("m_ResPath", &EffectManager::m_ResPath);
  type.Field("m_IndependentWidget", &EffectManager::m_IndependentWidget);
  type.Field("m_IntervalWidget", &EffectManager::m_IntervalWidget);
}

// A format that throws is logged and gives an empty string, which GetEffect treats as a failed
// request.
std::string EffectManager::getResPath(int effId) const {
  try {
    return DorvFramework::Tools::formatString(m_ResPath, {Kestra::ToFormatArg(effId)});
  } catch (const std::exception&) {
    engine::Debug::LogError(kBadPath + std::to_string(effId) + " format=" + m_ResPath);
    return std::string();
  }
}

Kestra::AssetID EffectManager::AssetId(int effId) const { return Kestra::AssetID(getResPath(effId), std::to_string(effId)); }

// With 1001 mapped to 0 in the dictionary and an interval 1000 to 1999 of weight 5, id 1001 weighs
// 0 and id 1002 weighs 5. Where intervals overlap, their order in the list decides.
int EffectManager::getEffWidget(int effId) const {
  if (auto it = m_IndependentWidget.find(effId); it != m_IndependentWidget.end()) return it->second;
  for (const IntervalData& d : m_IntervalWidget)
    if (d.start <= effId && d.end >= effId) return d.widget;
  return 0;
}

// At a threshold of 3, weight 2 is refused and weight 3 passes; weight 0 passes at any threshold.
bool EffectManager::CanPlay(int effId) const {
  const int w = getEffWidget(effId);
  return w == 0 || w >= m_CurrentWidget;
}

namespace {
void Deliver(const EffectManager::EffectCallback& del, engine::GameObject* obj) {
  if (del) del(obj);
}
}  // namespace

// The early exits still call del, with null, so a caller waiting for an answer gets one.
void EffectManager::GetEffect(int id, EffectCallback del, bool forceGet, bool freeLoad, LevelType fixedLev) {
  if (!forceGet && !CanPlay(id)) {
    Deliver(del, nullptr);
    return;
  }
  GameObjectPool* pool = GameObjectPool::Singleton();
  const std::string path = getResPath(id);
  if (!pool || path.empty()) {
    if (!pool) engine::Debug::LogError(kNoPool + std::to_string(id));
    Deliver(del, nullptr);
    return;
  }
  pool->Get(
      ResourceManager::pathToAssetID(path),
      [del = std::move(del), fixedLev](engine::GameObject* obj) {
        if (obj && !obj->IsAlive()) obj = nullptr;
        // Pinned before delivery, so the user's callback finds the level already set on the
        // filter.
        if (obj && fixedLev != LevelType::None) EffectLevelFilter::Pin(obj, fixedLev);
        Deliver(del, obj);
      },
      freeLoad);
}

void EffectManager::Recycle(engine::GameObject* obj) {
  if (!obj || !obj->IsAlive()) return;
  // GetEffect writes no pin when asked for None, so a pin left here would stay on the instance for
  // its next user.
  EffectLevelFilter::Pin(obj, LevelType::None);
  if (GameObjectPool* pool = GameObjectPool::Singleton())
    pool->Release(obj);
  else
    engine::Object::Destroy(obj);  // what the pool does with an object it does not know
}

void EffectManager::SetFilterLevel(Level value) {
  m_FilterLevel = value;
  EffectLevelFilter::Level = static_cast<LevelType>(value);
}

void EffectManager::SetWidget(int value) {
  // Setting the same value again raises nothing, so a handler may repeat the current value without
  // starting another round.
  if (value == m_CurrentWidget) return;
  // Stored before the raise, so handlers that call Widget or CanPlay already see the new
  // threshold.
  m_CurrentWidget = value;
  m_WidgetChangedDelegate.Raise([](std::exception_ptr e) {
    try {
      // Rethrown to make it the current exception again, which the logging call in the catch block
      // works from.
      std::rethrow_exception(e);
    } catch (...) {
      engine::Engine::LogCurrentException("EffectManager widget change handler");
    }
  });
}

// A threshold one above this result leaves only effects of weight 0 playable without force.
int EffectManager::GetMaxWidget() const {
  int most = 0;
  for (const auto& [id, w] : m_IndependentWidget) most = std::max(most, w);
  for (const IntervalData& d : m_IntervalWidget) most = std::max(most, d.widget);
  return most;
}

void EffectManager::Awake() {
  // The base call comes first because the test below depends on which manager it registered.
  GameSingleton<EffectManager>::Awake();
  // A duplicate that the singleton refused leaves the global level to the registered manager.
  if (Singleton() == this) EffectLevelFilter::Level = static_cast<LevelType>(m_FilterLevel);
}

void EffectManager::OnDestroy() {
  m_IndependentWidget.clear();
  m_IntervalWidget.clear();
  GameSingleton<EffectManager>::OnDestroy();
}

// ---- EffectManagerFunction ----

namespace {
using F = EffectManagerFunction;

EffectManager* Manager() {
  EffectManager* m = EffectManager::Singleton();
  if (!m) engine::Debug::LogError(F::kNoManager);
  return m;
}

// onEffectGet: the script gets nil for a missing or destroyed instance.
void Get(int effId, F::ScriptCallback func, bool forceGet, bool freeLoad, int fixedLev) {
  // Without a manager func is not called at all, unlike a refused or failed effect, for which it
  // receives nil.
  EffectManager* m = Manager();
  if (!m) return;
  m->GetEffect(
      effId,
      [func = std::move(func)](engine::GameObject* obj) {
        if (func) func(obj && obj->IsAlive() ? obj : nullptr);
      },
      forceGet, freeLoad, static_cast<EffectManager::LevelType>(fixedLev));
}
constexpr int kNone = static_cast<int>(EffectLevelFilter::LevelType::None);
}  // namespace

// The eight variants differ in three arguments: Force skips the budget test, Free sets freeLoad,
// and Level adds a pin. A fixedLev of -1 (None) makes a Level variant act like its plain
// counterpart.
void F::GetEffect(int effId, ScriptCallback func) { Get(effId, std::move(func), false, false, kNone); }
void F::GetEffectFree(int effId, ScriptCallback func) { Get(effId, std::move(func), false, true, kNone); }
void F::ForceGetEffect(int effId, ScriptCallback func) { Get(effId, std::move(func), true, false, kNone); }
void F::ForceGetEffectFree(int effId, ScriptCallback func) { Get(effId, std::move(func), true, true, kNone); }
void F::GetLevelEffect(int effId, ScriptCallback func, int fixedLev) { Get(effId, std::move(func), false, false, fixedLev); }
void F::GetLevelEffectFree(int effId, ScriptCallback func, int fixedLev) {
  Get(effId, std::move(func), false, true, fixedLev);
}
void F::ForceGetLevelEffect(int effId, ScriptCallback func, int fixedLev) {
  Get(effId, std::move(func), true, false, fixedLev);
}
void F::ForceGetLevelEffectFree(int effId, ScriptCallback func, int fixedLev) {
  Get(effId, std::move(func), true, true, fixedLev);
}
int F::CanPlay(int effId) {
  EffectManager* m = Manager();
  // A missing manager answers 0, the same as an effect over budget.
  return m && m->CanPlay(effId) ? 1 : 0;
}
void F::SetFilterLevel(int filterLevel) {
  if (EffectManager* m = Manager()) m->SetFilterLevel(static_cast<EffectManager::Level>(filterLevel));
}
int F::GetFilterLevel() {
  EffectManager* m = Manager();
  // The fallback 0 is also the number of Level::Low.
  return m ? static_cast<int>(m->FilterLevel()) : 0;
}
void F::RefreshAllLevelFilters() {
  if (EffectManager* m = Manager()) m->RefreshAllLevelFilters();
}
void F::SetWidget(int widget) {
  if (EffectManager* m = Manager()) m->SetWidget(widget);
}
int F::GetWidget() {
  EffectManager* m = Manager();
  return m ? m->Widget() : 0;
}
int F::GetMaxWidget() {
  EffectManager* m = Manager();
  return m ? m->GetMaxWidget() : 0;
}
void F::RecycleEffect(engine::GameObject* obj) {
  // Tested before the manager is looked up, so recycling a null or destroyed object logs nothing.
  if (!obj || !obj->IsAlive()) return;
  if (EffectManager* m = Manager()) m->RecycleEffect(obj);
}

}  // namespace Velk
