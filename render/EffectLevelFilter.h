#pragma once
// Velk.EffectLevelFilter: switches three groups of an effect's objects (shown from the middle level, from
// the high level, above high) by effect level. One class-wide level, written by the effect manager, applies
// to every filter that is not pinned to a fixed level of its own. A filter remembers the level it last
// applied and does nothing while the effective level stays the same.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

namespace Velk {

class EffectLevelFilter : public engine::ScriptBehaviour {
 public:
  // Any number may be stored (the manager passes levels on as numbers); only these have groups.
  enum class LevelType : int { None = -1, Low = 0, Middle = 1, High = 2, AboveHigh = 3 };
  enum class Mode : int { Simple = 0, Complex = 1 };
  using Objects = std::vector<engine::Ref<engine::GameObject>>;

  // The global level.
  static inline LevelType Level = LevelType::High;

  LevelType FixedLevel() const { return fixedLevel; }
  // Refreshes at once only while the component is active and enabled; otherwise at its next enable.
  void SetFixedLevel(LevelType value);
  void Refresh();
  // Every filter of the loaded scenes (those kept across loads too) on an active object.
  static void RefreshAll();
  // Present, live entries only.
  static void setActives(const Objects& objs, bool active);
  // Pins the filter on obj, when it has one, to level (None: back to the global level).
  static void Pin(engine::GameObject* obj, LevelType level);

  void OnEnable() override { Refresh(); }

  LevelType fixedLevel = LevelType::None;
  LevelType curShowLevel = LevelType::None;
  Mode mode = Mode::Simple;
  Objects middles;
  Objects highs;
  Objects aboveHighs;
};

class EffectLevelFilterFunction {
 public:
  static void SetLevel(EffectLevelFilter* filter, int fixedLev);
};

}  // namespace Velk
