#pragma once
// Velk.EffectManager: the one place where effect objects are got by numeric effect id and given back.
// An id becomes a resource path (m_ResPath with the id as its one argument), the path an asset identity,
// and the scene-object pool hands out an instance. Two filters apply on the way: the widget budget (an
// effect whose weight is non-zero and below the current threshold is not handed out unless forced) and
// the effect level, which the manager passes on to the level filters as the class-wide level.
#include <functional>
#include <string>
#include <vector>

#include "assets/AssetID.h"
#include "core/Scheduler.h"
#include "core/SerializableDictionary.h"
#include "core/Singleton.h"
#include "engine/core/GameObject.h"
#include "engine/core/RecordFields.h"
#include "render/EffectLevelFilter.h"

namespace Velk {

class EffectManager : public GameSingleton<EffectManager> {
 public:
  // The same numbers as the level filter's levels.
  enum class Level : int { Low = 0, Middle = 1, High = 2 };
  class WidgetDic : public Kestra::SerializableDictionary<int, int> {};
  // Ids from start to end, both included, weigh widget.
  struct IntervalData {
    int start = 0;
    int end = 0;
    int widget = 0;
  };
  using EffectCallback = std::function<void(engine::GameObject*)>;
  using LevelType = EffectLevelFilter::LevelType;

  std::string getResPath(int effId) const;
  // Bundle name: the formatted path as it is; asset name: the id in decimal.
  Kestra::AssetID AssetId(int effId) const;
  // The dictionary's weight (0 too), else the first interval holding the id, else 0.
  int getEffWidget(int effId) const;
  bool CanPlay(int effId) const;
  // Hands an instance, or null, to del: at once when the budget filters the effect (unless forceGet) or
  // the pool's template is at hand, else when the template has loaded. A fixed level other than None
  // pins the instance's level filter.
  void GetEffect(int id, EffectCallback del, bool forceGet, bool freeLoad, LevelType fixedLev);
  // Unpins its level filter and gives it back to the pool (an object no pool knows is destroyed).
  void RecycleEffect(engine::GameObject* obj) { Recycle(obj); }
  // The same, for users that may outlive the manager.
  static void Recycle(engine::GameObject* obj);

  Level FilterLevel() const { return m_FilterLevel; }
  // Sets the filters' class-wide level; refreshes none of them.
  void SetFilterLevel(Level value);
  void RefreshAllLevelFilters() { EffectLevelFilter::RefreshAll(); }
  int Widget() const { return m_CurrentWidget; }
  // Raises m_WidgetChangedDelegate once when the value changes.
  void SetWidget(int value);
  // Never below 0.
  int GetMaxWidget() const;

  // The change event; OnWidgetChange is its second name.
  Kestra::MulticastAction::Id AddWidgetChanged(std::function<void()> fn) { return m_WidgetChangedDelegate.Add(std::move(fn)); }
  bool RemoveWidgetChanged(Kestra::MulticastAction::Id id) { return m_WidgetChangedDelegate.Remove(id); }

  void Awake() override;
  void OnDestroy() override;

  static constexpr const char* kNoPool = "EffectManager::GetEffect error!there is no GameObjectPool!effId=";
  static constexpr const char* kBadPath = "EffectManager::getResPath error!bad resource path format!effId=";

  Level m_FilterLevel = Level::High;
  int m_CurrentWidget = 0;
  std::string m_ResPath;
  WidgetDic m_IndependentWidget;
  std::vector<IntervalData> m_IntervalWidget;
  Kestra::MulticastAction m_WidgetChangedDelegate;
};

// The scripts' face: reaches the manager through its singleton (a missing manager is logged and the call
// does nothing; getters give 0). Truth values cross as integers.
class EffectManagerFunction {
 public:
  using ScriptCallback = std::function<void(engine::GameObject*)>;

  static void GetEffect(int effId, ScriptCallback func);
  static void GetEffectFree(int effId, ScriptCallback func);
  static void ForceGetEffect(int effId, ScriptCallback func);
  static void ForceGetEffectFree(int effId, ScriptCallback func);
  static void GetLevelEffect(int effId, ScriptCallback func, int fixedLev);
  static void GetLevelEffectFree(int effId, ScriptCallback func, int fixedLev);
  static void ForceGetLevelEffect(int effId, ScriptCallback func, int fixedLev);
  static void ForceGetLevelEffectFree(int effId, ScriptCallback func, int fixedLev);
  static int CanPlay(int effId);
  static void SetFilterLevel(int filterLevel);
  static int GetFilterLevel();
  static void RefreshAllLevelFilters();
  static void SetWidget(int widget);
  static int GetWidget();
  static int GetMaxWidget();
  static void RecycleEffect(engine::GameObject* obj);

  static constexpr const char* kNoManager = "EffectManagerFunction error!there is no EffectManager!";
};

}  // namespace Velk

namespace engine {
KESTRA_RECORD_TRAITS(Velk::EffectManager::IntervalData)
}  // namespace engine
