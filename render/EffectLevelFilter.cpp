/*
 * Switches an effect's object groups on or off to match an effect level. Enabling a filter or
 * changing its pin leads to Refresh, which settles the effective level, compares it with
 * curShowLevel and sends the groups through setActives. Writing the static Level moves no object
 * by itself; filters that are already enabled follow it once RefreshAll or their own Refresh runs.
 */
#include "render/EffectLevelFilter.h"

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneHost.h"
#include "engine/core/TypeRegistry.h"

namespace Velk {

KESTRA_REGISTER_TYPE(EffectLevelFilter, "Velk.EffectLevelFilter", "ScriptBehaviour") {
  type.Field("fixedLevel", &EffectLevelFilter::fixedLevel);
  type.Field("mode", &EffectLevelFilter::mode);
  type.Field("middles", &EffectLevelFilter::middles);
  type.Field("highs", &EffectLevelFilter::highs);
  type.Field("aboveHighs", &EffectLevelFilter::aboveHighs);
}

void EffectLevelFilter::SetFixedLevel(LevelType value) {
  if (value == fixedLevel) return;
  fixedLevel = value;
  if (isActiveAndEnabled()) Refresh();
}

void EffectLevelFilter::Refresh() {
  // A pin wins over the shared level: a filter fixed at Low stays at Low while Level is High.
  const LevelType level = fixedLevel == LevelType::None ? Level : fixedLevel;
  if (level == curShowLevel) return;
  const int n = static_cast<int>(level);
  // In Simple mode High (2) gives on, on, off, and Low (0) switches all three groups off.
  if (mode == Mode::Simple) {
    // Cumulative: each group from its own level up.
    setActives(middles, n > 0);
    setActives(highs, n > 1);
    setActives(aboveHighs, n > 2);
  } else if (n >= 0 && n <= 3) {
    // Exclusive: the other groups go first, so an object listed twice ends active with the chosen group.
    const Objects* groups[] = {&middles, &highs, &aboveHighs};
    // Middle (1) picks groups[0] and AboveHigh (3) picks groups[2].
    const Objects* chosen = n > 0 ? groups[n - 1] : nullptr;  // Low shows none
    for (const Objects* g : groups)
      if (g != chosen) setActives(*g, false);
    if (chosen) setActives(*chosen, true);
  }
  // Also recorded in Complex mode for a number outside 0 to 3, where the groups keep the state
  // they had.
  curShowLevel = level;
}

void EffectLevelFilter::RefreshAll() {
  engine::Engine* eng = engine::Engine::Current();
  if (!eng) return;
  engine::SceneHost& host = eng->sceneHost();
  std::vector<engine::Scene*> scenes = host.loadedScenes();
  if (engine::Scene* kept = host.KeptScene()) scenes.push_back(kept);
  // Gathered first: a refresh may switch objects that hold other filters.
  std::vector<engine::Ref<EffectLevelFilter>> filters;
  for (engine::Scene* scene : scenes)
    for (engine::GameObject* root : scene->GetRootGameObjects())
      for (EffectLevelFilter* f : root->GetComponentsInChildren<EffectLevelFilter>(false))
        filters.emplace_back(f);
  // Each handle is resolved again here, since an earlier refresh in this loop may have deactivated
  // or destroyed the filter's object.
  for (auto& f : filters)
    if (EffectLevelFilter* live = f.Get(); live && live->gameObject()->activeInHierarchy()) live->Refresh();
}

void EffectLevelFilter::setActives(const Objects& objs, bool active) {
  for (const auto& o : objs)
    if (engine::GameObject* go = o.Get()) go->SetActive(active);
}

void EffectLevelFilter::Pin(engine::GameObject* obj, LevelType level) {
  if (auto* filter = obj->GetComponent<EffectLevelFilter>()) filter->SetFixedLevel(level);
}

void EffectLevelFilterFunction::SetLevel(EffectLevelFilter* filter, int fixedLev) {
  if (filter && filter->IsAlive()) filter->SetFixedLevel(static_cast<EffectLevelFilter::LevelType>(fixedLev));
}

}  // namespace Velk
