/*
 * Keeps a scene's named objects, vectors, integers and strings in four dictionaries and answers
 * ground-height queries. Awake publishes the instance as the singleton, then reads the size
 * object, the height boxes and the height grid out of the object dictionary, so those entries have
 * to be there before it runs. GetSceneHeight works from what Awake gathered.
 * SceneDataHolderFunction reaches the same dictionaries through the singleton and copes with there
 * being none.
 */
#include "world/SceneDataHolder.h"

#include <stdexcept>

#include "core/Logging.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "world/TerrainNavData.h"

namespace Velk {

namespace {

Kestra::Logger& logger() { return Kestra::LogSystem::GetLogger("SceneDataHolder"); }

// `emplace` leaves an existing entry untouched and reports false, which becomes the exception:
// adding "a" = 1 and then "a" = 2 throws and "a" stays 1.
template <class D, class V>
void AddNew(D& dic, const std::string& key, V value) {
  if (!dic.emplace(key, std::move(value)).second)
    throw std::invalid_argument("An item with the same key has already been added. Key: " + key);
}

// Uses `find` so that a failed lookup throws and does not insert a default entry. The reference
// points into the dictionary; the getters that use it return by value.
template <class D>
const typename D::mapped_type& Existing(const D& dic, const std::string& key) {
  auto it = dic.find(key);
  if (it == dic.end()) throw std::out_of_range("The given key '" + key + "' was not present in the dictionary.");
  return it->second;
}

}  // namespace

// The table is indexed by the enumerator's value, so both orders must change together: TerSize is
// 8 and takes the ninth entry. Untagged is -1 and is answered before the indexing; values outside
// the table give "".
const char* SceneObjRootName(SceneObjRoot r) {
  static const char* const kNames[] = {"Terrains",    "Quality",     "MainCamera", "UI",       "MainRole",
                                       "TerEffect",   "TerWall",     "TerDecorate", "TerSize", "Barriers",
                                       "MiniMapCamera", "TerNavData", "FreeLookData", "ObjFilter", "Count"};
  if (r == SceneObjRoot::Untagged) return "Untagged";
  const int i = static_cast<int>(r);
  return i >= 0 && i < static_cast<int>(std::size(kNames)) ? kNames[i] : "";
}

SceneDataHolder* SceneDataHolder::singleton() { return p_Singleton.Get(); }

void SceneDataHolder::AddGameObjectData(const std::string& key, engine::GameObject* obj) {
  AddNew(m_GameObjectDatas, key, engine::Ref<engine::GameObject>(obj));
}
void SceneDataHolder::AddVector3Data(const std::string& key, engine::Vector3 v) { AddNew(m_Vector3Datas, key, v); }
void SceneDataHolder::AddIntData(const std::string& key, int v) { AddNew(m_IntDatas, key, v); }
void SceneDataHolder::AddStringData(const std::string& key, const std::string& v) { AddNew(m_StringDatas, key, v); }

engine::GameObject* SceneDataHolder::GetGameObjectData(const std::string& key) {
  auto it = m_GameObjectDatas.find(key);
  if (it == m_GameObjectDatas.end()) {
    logger().LogError("GetGameObjectData error!key not exist!key===" + key);
    return nullptr;
  }
  return it->second.Get();
}

engine::Vector3 SceneDataHolder::GetVector3Data(const std::string& key) {
  auto it = m_Vector3Datas.find(key);
  if (it == m_Vector3Datas.end()) {
    logger().LogError("GetVector3Data error!key not exist!key===" + key);
    return {0, 0, 0};
  }
  return it->second;
}

int SceneDataHolder::GetIntData(const std::string& key) { return Existing(m_IntDatas, key); }
std::string SceneDataHolder::GetStringData(const std::string& key) { return Existing(m_StringDatas, key); }

// The sources are tried from most to least precise. Where boxes overlap, the first one in child
// order wins, not the highest.
float SceneDataHolder::GetSceneHeight(float x, float z) {
  // A point the grid does not cover falls back as a scene without a grid does, rather than reading as 0.
  float h = 0;
  if (TerrainNavData* grid = terNavData.Get(); grid && grid->TryGetHeight(x, z, h)) return h;
  for (const HeightData& box : m_HeightData)
    if (box.Contains(x, z)) return box.height;
  return m_Size.y;
}

void SceneDataHolder::Awake() {
  // The last holder to wake becomes the current one, replacing an earlier holder.
  p_Singleton = engine::Ref<SceneDataHolder>(this);
  if (engine::GameObject* size = GetGameObjectData(SceneObjRootName(SceneObjRoot::TerSize))) {
    engine::Transform* t = size->transform();
    // x and z are the object's local scale, but y is its world position: that is the height
    // GetSceneHeight returns when neither grid nor box covers the point.
    m_Size = {t->localScale().x, t->position().y, t->localScale().z};
  }
  // This key has no SceneObjRoot enumerator, hence the literal. If the entry is absent the lookup
  // logs it and no boxes are read.
  if (engine::GameObject* boxes = GetGameObjectData("TerHeight")) {
    engine::Transform* parent = boxes->transform();
    m_HeightData.clear();
    // Local scale is the box's size; rotation and the parent's scale are not applied.
    for (int i = 0; i < parent->childCount(); ++i) {
      engine::Transform* c = parent->GetChild(i);
      const engine::Vector3 p = c->position(), s = c->localScale();
      // Extents are centred on the child: position x 10 with scale x 4 gives maxX 12 and minX 8.
      // The values follow the field order of HeightData, maximum before minimum.
      m_HeightData.push_back({p.x + s.x * 0.5f, p.x - s.x * 0.5f, p.z + s.z * 0.5f, p.z - s.z * 0.5f, p.y});
    }
  }
  if (engine::GameObject* grid = GetGameObjectData(SceneObjRootName(SceneObjRoot::TerNavData)))
    terNavData = engine::Ref<TerrainNavData>(grid->GetComponent<TerrainNavData>());
}

void SceneDataHolder::OnDestroy() {
  // Cleared only if this holder is still the current one, so destroying an old holder after a new
  // one has woken does not unset the new one.
  if (p_Singleton.Raw() == this) p_Singleton.Reset();
}

// Searches the dictionary directly because the holder's own method would log a missing key.
engine::GameObject* SceneDataHolderFunction::GetGameObjectData(const std::string& key) {
  SceneDataHolder* h = SceneDataHolder::singleton();
  if (!h) return nullptr;
  auto it = h->m_GameObjectDatas.find(key);
  return it == h->m_GameObjectDatas.end() ? nullptr : it->second.Get();
}

engine::Vector3 SceneDataHolderFunction::GetVector3Data(const std::string& key) {
  SceneDataHolder* h = SceneDataHolder::singleton();
  if (!h) return {0, 0, 0};
  auto it = h->m_Vector3Datas.find(key);
  return it == h->m_Vector3Datas.end() ? engine::Vector3{0, 0, 0} : it->second;
}

// `m_Size` and `m_HeightData` are not registered as fields; Awake derives them from scene objects.
KESTRA_REGISTER_TYPE(SceneDataHolder, "Velk.SceneDataHolder", "ScriptBehaviour") {
  type.Field("m_GameObjectDatas", &SceneDataHolder::m_GameObjectDatas);
  type.Field("m_Vector3Datas", &SceneDataHolder::m_Vector3Datas);
  type.Field("m_IntDatas", &SceneDataHolder::m_IntDatas);
  type.Field("m_StringDatas", &SceneDataHolder::m_StringDatas);
  type.Members({"terNavData"});
  type.Methods({"singleton", "AddGameObjectData", "AddVector3Data", "AddIntData", "AddStringData",
                "GetGameObjectData", "GetVector3Data", "GetIntData", "GetStringData", "GetSceneHeight"});
}

}  // namespace Velk
