#pragma once
// Scene decoration switched on and off by two rules: a quality rule (an entity needs at least its threshold
// of quality) and a distance rule (an entity of a distance class is shown only within that class's distance
// of the camera). The quality rule runs at once when the quality or a switch changes; the distance rule runs
// as a background pass over every entity, spread over frames by the active filter's worker.
//
// The filter's state is static: the entity list, the quality, the switches and the pass timing outlive
// scenes. Entities of unloaded scenes leave the list on the next walk over it.
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "core/IntervalPerform.h"
#include "core/SerializableDictionary.h"
#include "engine/assets/Assets.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"

namespace Velk {

// Distance class → distance in world units.
class DistanceFilterDic : public Pellux::SerializableDictionary<int, int> {};

class SceneObjFilterConfig : public engine::ScriptableObject {
 public:
  DistanceFilterDic distanceFilter;

  // The distance of the class; 0 when it has none.
  int GetFiltrDistance(int layer) const;
  // Its square, 0 when it has none; the first answer for a class is kept and given from then on. 64 bits
  // wide, so that no distance of the dictionary overflows.
  int64_t GetSqrtFiltrDistance(int layer);

 private:
  std::unordered_map<int, int64_t> sqtrDisCache;
};

class SceneObjFilterEntity : public engine::ScriptBehaviour {
 public:
  // The lowest quality at which the object is shown.
  int qualityFilterThreshold = 0;
  // Its distance class.
  int lodLayer = 0;

  int QualityThreshold() const { return qualityFilterThreshold; }
  int LodLayer() const { return lodLayer; }

  void Awake() override;

 private:
  friend class SceneObjFilter;
  // The filter whose missing config this entity has reported (its instance id), so the error comes once.
  int missingConfigReported_ = 0;
};

class SceneObjFilter : public engine::ScriptBehaviour {
 public:
  engine::Ref<SceneObjFilterConfig> config;

  // A new value runs the quality refresh; the same value does nothing.
  static int Quality();
  static void SetQuality(int value);
  // A change runs the quality refresh.
  static bool DisFilterEnable();
  static void SetDisFilterEnable(bool value);
  static bool QualityFilterEnable();
  static void SetQualityFilterEnable(bool value);
  // Seconds between two distance passes, and entities judged per frame of a pass (0: a pass in one frame);
  // handed to the active filter's worker at once.
  static float JudgeInterval();
  static void SetJudgeInterval(float value);
  static uint32_t JudgePerFrame();
  static void SetJudgePerFrame(uint32_t value);
  // Where distances are measured from: the stored transform while it lives, else the main camera's (then
  // stored), else null.
  static engine::Transform* CameraTran();
  static void SetCameraTran(engine::Transform* value);
  // Shows or hides the entity by the quality alone (whatever the quality switch says) and appends it.
  static void AddEntity(SceneObjFilterEntity* entity);

  // The active filter, or null.
  static SceneObjFilter* Instance();
  // Entries of the list, destroyed ones included until a walk removes them.
  static size_t EntityCount();

  SceneObjFilterConfig* Config() const { return config.Get(); }
  void SetConfig(SceneObjFilterConfig* value) { config = engine::Ref<SceneObjFilterConfig>(value); }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  template <class V>
  static void ChangeAndRefresh(V& field, V value);
  static void RefreshQuality();
  static engine::Routine Pass(engine::Ref<SceneObjFilter> self);
  void Step(SceneObjFilterEntity* entity);
  void JudgeDistance(SceneObjFilterEntity* entity);

  std::unique_ptr<Pellux::IntervalPerform<SceneObjFilterEntity*>> intervalPerform;
};

}  // namespace Velk
