#pragma once
// Velk.EffectAttacher: keeps a set of effects attached to an object. Each slot names an effect id, the
// transform it hangs under and an offset, grouped by a text key. Slots load their effects through the
// effect manager when they are dirty and visible; an answer that comes back after the slot moved on (its
// id changed, it was marked dirty again, the attacher died) goes straight back to the pool. Slots are
// shared objects, so that a load in flight can still see the slot it was made for after the slot array
// was rebuilt.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Serialization.h"
#include "engine/core/Transform.h"
#include "engine/math/Math.h"
#include "render/EffectLevelFilter.h"

namespace Velk {

class EffectAttacher : public engine::ScriptBehaviour {
 public:
  using LevelType = EffectLevelFilter::LevelType;

  // One slot.
  struct Data {
    std::string key;
    int effectId = 0;  // 0 or less: none
    engine::Ref<engine::Transform> parent;  // none: the attacher's own transform
    bool visible = true;
    engine::Vector3 offset{0, 0, 0};
    engine::Ref<engine::GameObject> obj;  // the attached instance
    bool dirty = true;
    bool defaultVisble = false;
  };
  using DataPtr = std::shared_ptr<Data>;

  void ChangeData(const std::string& key, int effectId);
  // Copies (or, with transfer, moves) the slots of dataSource onto this attacher under key; a missing
  // source is logged and nothing changes.
  void CombineData(const std::string& key, EffectAttacher* dataSource, bool filterSource, bool transfer);
  // An empty key removes every slot.
  void CleanData(const std::string& key);
  // Keyed slots only; reloads nothing.
  void ClearAllData();
  void SetVisible(const std::string& key, bool b);
  void SetAllVisible(bool b);
  LevelType FixedLevel() const { return m_FixedLevel; }
  void SetFixedLevel(LevelType value);
  std::vector<engine::Ref<engine::GameObject>> getEditorObject() const;
  void refreshData();
  void refreshEffect(const DataPtr& data);

  void Awake() override;
  void Start() override { refreshData(); }
  void OnDestroy() override { m_Destroyed = true; }

  static constexpr const char* kNoSource = "EffectAttacher::CombineData error!there is no data source!key=";

  std::vector<DataPtr> m_Data;
  bool m_ForceShow = false;
  bool m_Destroyed = false;
  bool m_FreeLoad = true;
  LevelType m_FixedLevel = LevelType::None;

 private:
  // Puts an instance under its slot's parent at the offset, with the parent's layer.
  void Place(engine::GameObject* eff, engine::Transform* parent, engine::Vector3 offset);
  static void DropEffect(Data& d);
  void SetSlotVisible(const DataPtr& d, bool b);
};

// The scripts' face; does nothing for a missing or destroyed attacher. Truth values cross as integers.
class EffectAttacherFunction {
 public:
  static void ChangeData(EffectAttacher* attacher, const std::string& key, int effectId);
  static void CombineData(EffectAttacher* attacher, const std::string& key, EffectAttacher* dataSource,
                          int filterSource, int transfer);
  static void CleanData(EffectAttacher* attacher, const std::string& key);
  static void ClearAllData(EffectAttacher* attacher);
  static void SetAllVisible(EffectAttacher* attacher, int visible);
  static void SetVisible(EffectAttacher* attacher, const std::string& key, int visible);
  static void SetLevel(EffectAttacher* attacher, int fixedLev);
  static int GetLevel(EffectAttacher* attacher);
};

}  // namespace Velk

// A slot as {"key", "effectId", "parent": {"ref": id}, "visible", "offset": [x, y, z]}.
template <>
struct engine::FieldTraits<Velk::EffectAttacher::DataPtr> {
  static bool Read(const Json& j, Velk::EffectAttacher::DataPtr& out, FieldReader& r);
  static Json Write(const Velk::EffectAttacher::DataPtr& v, FieldWriter& w);
};
