/*
 * Keeps pooled effect instances attached to an object, one per slot. A change marks a slot dirty,
 * and refreshEffect turns a dirty, visible slot into a request to the effect manager, whose
 * callback attaches the instance or recycles it. The dirty flag and the effect id together decide
 * whether an answer is still wanted, so code that changes a slot's effect must set them before it
 * refreshes. The callback may run inside the request itself, which is why the loops that refresh
 * go by index or over a copy of the array. The static functions at the end forward to a live
 * attacher.
 */
#include "render/EffectAttacher.h"

#include <utility>

#include "engine/core/RecordFields.h"
#include "core/Tools.h"
#include "engine/core/Debug.h"
#include "engine/core/TypeRegistry.h"
#include "render/EffectManager.h"

namespace engine {
// The attached instance and the dirty flag are left out of the record; a slot read from a file
// therefore starts empty and dirty, and Start requests its effect.
KESTRA_RECORD_TRAITS(Velk::EffectAttacher::Data)
KESTRA_RECORD_IO(Velk::EffectAttacher::Data, Key("key", v.key), Key("effectId", v.effectId), Key("parent", v.parent),
                 Key("visible", v.visible), Key("offset", v.offset))

bool FieldTraits<Velk::EffectAttacher::DataPtr>::Read(const Json& j, Velk::EffectAttacher::DataPtr& out,
                                                      FieldReader& r) {
  // A new slot each time: its address stays put for the parent reference resolved after the file is read.
  out = std::make_shared<Velk::EffectAttacher::Data>();
  return FieldTraits<Velk::EffectAttacher::Data>::Read(j, *out, r);
}
Json FieldTraits<Velk::EffectAttacher::DataPtr>::Write(const Velk::EffectAttacher::DataPtr& v, FieldWriter& w) {
  // An empty pointer is written as a JSON null, which keeps the other slots at their positions in
  // the array.
  if (!v) return nullptr;
  return FieldTraits<Velk::EffectAttacher::Data>::Write(*v, w);
}
}  // namespace engine

namespace Velk {

KESTRA_REGISTER_TYPE(EffectAttacher, "Velk.EffectAttacher", "ScriptBehaviour") {
  type.Field("m_Data", &EffectAttacher::m_Data);
  type.Field("m_ForceShow", &EffectAttacher::m_ForceShow);
  type.Field("m_FreeLoad", &EffectAttacher::m_FreeLoad);
  type.Field("m_FixedLevel", &EffectAttacher::m_FixedLevel);
}

// Remembers the visibility each slot was loaded with, which ClearAllData puts back after scripts
// have changed it.
void EffectAttacher::Awake() {
  for (auto& d : m_Data)
    if (d) d->defaultVisble = d->visible;
}

// Gives the instance back to the pool and empties the slot. The reference is reset even when the
// instance is already gone, so a second call does nothing.
void EffectAttacher::DropEffect(Data& d) {
  if (engine::GameObject* obj = d.obj.Get()) EffectManager::Recycle(obj);
  d.obj.Reset();
}

void EffectAttacher::ChangeData(const std::string& key, int effectId) {
  for (std::size_t i = 0; i < m_Data.size(); ++i) {
    // The copied pointer keeps the slot alive if a callback changes the array during the refresh.
    DataPtr d = m_Data[i];
    // A slot that already has this id is left alone, so its running effect does not restart.
    if (!d || d->key != key || d->effectId == effectId) continue;
    DropEffect(*d);
    // refreshEffect ignores clean slots, so the mark comes first. A hidden slot keeps it, and the
    // new id is loaded when the slot is shown.
    d->dirty = true;
    d->effectId = effectId;
    refreshEffect(d);
  }
}

// Builds the list of survivors and swaps it in at the end. With slots a, b, a and key "a", both a
// slots give up their instances and the array becomes just b.
void EffectAttacher::CleanData(const std::string& key) {
  if (m_Data.empty()) return;
  std::vector<DataPtr> kept;
  for (DataPtr& d : m_Data) {
    if (!d) continue;
    if (!key.empty() && d->key != key) {
      kept.push_back(std::move(d));
      continue;
    }
    DropEffect(*d);
    d->dirty = true;  // a load still in flight for it is given back on arrival
  }
  m_Data = std::move(kept);
}

// The slots stay in the array, emptied and dirty, so the next refresh or show loads them again if
// they are visible. Slots without a key keep their instances.
void EffectAttacher::ClearAllData() {
  for (auto& d : m_Data) {
    if (!d || d->key.empty()) continue;
    DropEffect(*d);
    d->visible = d->defaultVisble;
    d->dirty = true;
  }
}

// The flag is set before the refresh because refreshEffect skips hidden slots; a slot hidden from
// the start is thus loaded when it is first shown. The instance is fetched after the refresh,
// which may have replaced it. For a clean slot the refresh does nothing and SetActive does the
// whole job.
void EffectAttacher::SetSlotVisible(const DataPtr& d, bool b) {
  d->visible = b;
  refreshEffect(d);
  if (engine::GameObject* obj = d->obj.Get()) obj->SetActive(b);
}

void EffectAttacher::SetVisible(const std::string& key, bool b) {
  for (std::size_t i = 0; i < m_Data.size(); ++i)
    if (DataPtr d = m_Data[i]; d && d->key == key) SetSlotVisible(d, b);
}

void EffectAttacher::SetAllVisible(bool b) {
  for (std::size_t i = 0; i < m_Data.size(); ++i)
    if (DataPtr d = m_Data[i]) SetSlotVisible(d, b);
}

// Pins the instances already attached; later requests get the new level through refreshEffect.
void EffectAttacher::SetFixedLevel(LevelType value) {
  if (value == m_FixedLevel) return;
  m_FixedLevel = value;
  for (auto& d : m_Data)
    if (d)
      if (engine::GameObject* obj = d->obj.Get()) EffectLevelFilter::Pin(obj, value);
}

std::vector<engine::Ref<engine::GameObject>> EffectAttacher::getEditorObject() const {
  return std::vector<engine::Ref<engine::GameObject>>(m_Data.size());
}

void EffectAttacher::refreshData() {
  // Over a copy: a callback that answers at once may change the array.
  std::vector<DataPtr> slots = m_Data;
  for (const DataPtr& d : slots)
    if (d) refreshEffect(d);
}

// Position, rotation and scale are all overwritten because a pooled or transferred instance may
// still carry the pose of its former place. The recursive layer change is skipped when the root's
// layer already matches, and without a parent the layer stays as it is.
void EffectAttacher::Place(engine::GameObject* eff, engine::Transform* parent, engine::Vector3 offset) {
  engine::Transform* t = eff->transform();
  t->SetParent(parent, false);
  t->set_localPosition(offset);
  t->set_localRotation(engine::math::Identity());
  t->set_localScale(engine::Vector3(1, 1, 1));
  if (parent && eff->layer() != parent->gameObject()->layer())
    DorvFramework::Tools::setLayerRecursively(eff, parent->gameObject()->layer());
}

void EffectAttacher::refreshEffect(const DataPtr& data) {
  if (!data || !data->dirty || !data->visible) return;
  // Cleared before the request, so that another refresh during the load does not ask twice, and so
  // that a dirty flag seen in the callback means the slot was marked again since.
  data->dirty = false;
  DropEffect(*data);
  // An id of 0 or less ends here with the slot empty and clean.
  if (data->effectId <= 0) return;
  EffectManager* manager = EffectManager::Singleton();
  if (!manager) {
    engine::Debug::LogError(std::string(EffectManagerFunction::kNoManager) + "effectId=" +
                            std::to_string(data->effectId));
    return;
  }
  const int requested = data->effectId;
  // The callback holds a reference it can test, not a bare this, since the attacher may be gone
  // when the effect arrives. The slot is captured as a shared pointer and outlives its removal
  // from the array.
  engine::Ref<EffectAttacher> self(this);
  manager->GetEffect(
      requested,
      [self, data, requested](engine::GameObject* eff) {
        EffectAttacher* me = self.Get();
        // If id 5 was requested and the slot was changed to 7 meanwhile, 7 differs from 5 and the
        // instance goes back to the pool.
        if (!me || me->m_Destroyed || data->effectId != requested || data->dirty) {
          EffectManager::Recycle(eff);
          return;
        }
        // A slot changed from 5 to 7 and back to 5 has two requests for 5 under way, and both
        // answers pass the test above. The second one must give back the instance of the first.
        DropEffect(*data);
        if (!eff) return;  // filtered by the budget, or failed: the slot stays empty until marked dirty
        data->obj = engine::Ref<engine::GameObject>(eff);
        if (!data->parent) data->parent = engine::Ref<engine::Transform>(me->transform());
        me->Place(eff, data->parent.Get(), data->offset);
        // The slot may have been hidden during the load; the instance is then attached but
        // inactive, ready for SetSlotVisible.
        eff->SetActive(data->visible);
      },
      m_ForceShow, m_FreeLoad, m_FixedLevel);
}

void EffectAttacher::CombineData(const std::string& key, EffectAttacher* dataSource, bool filterSource, bool transfer) {
  if (!dataSource || !dataSource->IsAlive()) {
    engine::Debug::LogError(kNoSource + key);
    return;
  }
  // The old slots under this key go first, so the new ones replace them; with an empty key that is
  // the whole array. The list is copied after this, so it holds just the slots to keep.
  CleanData(key);
  std::vector<DataPtr> list = m_Data;
  const std::vector<DataPtr> sources = dataSource->m_Data;
  engine::Transform* sourceRoot = dataSource->transform();
  std::size_t added = 0;
  for (const DataPtr& s : sources) {
    if (!s || (filterSource && s->key != key)) continue;
    engine::Transform* targetParent = nullptr;
    // Finds the matching parent by path: a source slot under Body/Hand goes under this object's
    // own Body/Hand. A slot with no parent, with the source's root as parent, or with no path
    // found goes under this object's root.
    if (engine::Transform* p = s->parent.Get(); p && p != sourceRoot) {
      std::optional<std::string> path = DorvFramework::Tools::FindChildPath(p, sourceRoot);
      if (path && !path->empty()) {
        targetParent = transform()->Find(*path);
        if (!targetParent) continue;  // this object has no transform at that path
      }
    }
    auto n = std::make_shared<Data>();
    n->key = key;
    n->effectId = s->effectId;
    n->visible = s->visible;
    n->parent = engine::Ref<engine::Transform>(targetParent ? targetParent : transform());
    n->dirty = true;
    // Takes over a loaded instance instead of requesting a new one. The source's reference is
    // reset so that the DropEffect below does not recycle it, and the new slot is clean so that
    // refreshData does not load a second one. A source slot still loading has no instance yet, so
    // its copy stays dirty and makes its own request.
    if (engine::GameObject* eff = s->obj.Get(); eff && !s->dirty && transfer) {
      n->obj = s->obj;
      s->obj.Reset();
      n->dirty = false;
      EffectLevelFilter::Pin(eff, m_FixedLevel);
      Place(eff, n->parent.Get(), engine::Vector3(0, 0, 0));
    }
    if (transfer) DropEffect(*s);
    list.push_back(std::move(n));
    ++added;
  }
  if (transfer) dataSource->CleanData(filterSource ? key : std::string());
  if (added == 0) return;
  // The list goes in before the refresh, because refreshData reads the slots from the member.
  m_Data = std::move(list);
  refreshData();
}

// ---- EffectAttacherFunction ----

namespace {
// Tests the destroyed flag as well, which OnDestroy sets on the attacher itself.
bool Live(EffectAttacher* a) { return a && a->IsAlive() && !a->m_Destroyed; }
}  // namespace

void EffectAttacherFunction::ChangeData(EffectAttacher* attacher, const std::string& key, int effectId) {
  if (Live(attacher)) attacher->ChangeData(key, effectId);
}
void EffectAttacherFunction::CombineData(EffectAttacher* attacher, const std::string& key, EffectAttacher* dataSource,
                                         int filterSource, int transfer) {
  // Just the target is checked here; CombineData checks the source itself and logs when it is
  // missing.
  if (Live(attacher)) attacher->CombineData(key, dataSource, filterSource != 0, transfer != 0);
}
void EffectAttacherFunction::CleanData(EffectAttacher* attacher, const std::string& key) {
  if (Live(attacher)) attacher->CleanData(key);
}
void EffectAttacherFunction::ClearAllData(EffectAttacher* attacher) {
  if (Live(attacher)) attacher->ClearAllData();
}
void EffectAttacherFunction::SetAllVisible(EffectAttacher* attacher, int visible) {
  if (Live(attacher)) attacher->SetAllVisible(visible != 0);
}
void EffectAttacherFunction::SetVisible(EffectAttacher* attacher, const std::string& key, int visible) {
  if (Live(attacher)) attacher->SetVisible(key, visible != 0);
}
void EffectAttacherFunction::SetLevel(EffectAttacher* attacher, int fixedLev) {
  if (Live(attacher)) attacher->SetFixedLevel(static_cast<EffectAttacher::LevelType>(fixedLev));
}
int EffectAttacherFunction::GetLevel(EffectAttacher* attacher) {
  // Without a live attacher the answer is -1.
  return Live(attacher) ? static_cast<int>(attacher->FixedLevel()) : -1;
}

}  // namespace Velk
