#pragma once
// The scene's table of named data filled by the scene author, and the ground height of the scene: from the
// sampled height grid, else from the height boxes, else the height of the scene's size object.
#include <string>
#include <vector>

#include "core/SerializableDictionary.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/math/Math.h"

namespace Velk {

class TerrainNavData;

// The names of a scene's root objects; each is also used as a tag or a key.
enum class SceneObjRoot {
  Untagged = -1,
  Terrains = 0,
  Quality = 1,
  MainCamera = 2,
  UI = 3,
  MainRole = 4,
  TerEffect = 5,
  TerWall = 6,
  TerDecorate = 7,
  TerSize = 8,
  Barriers = 9,
  MiniMapCamera = 10,
  TerNavData = 11,
  FreeLookData = 12,
  ObjFilter = 13,
  Count = 14,
};
// The enumerator's name as text ("TerSize"); "" for a value that has none.
const char* SceneObjRootName(SceneObjRoot r);

struct HeightData {
  float maxX = 0, minX = 0, maxZ = 0, minZ = 0, height = 0;
  // Bounds included.
  bool Contains(float x, float z) const { return minX <= x && x <= maxX && minZ <= z && z <= maxZ; }
};

class SceneDataHolder : public engine::ScriptBehaviour {
 public:
  class GameObjectDic : public Kestra::SerializableDictionary<std::string, engine::Ref<engine::GameObject>> {};
  class Vector3Dic : public Kestra::SerializableDictionary<std::string, engine::Vector3> {};
  class IntDic : public Kestra::SerializableDictionary<std::string, int> {};
  class StringDic : public Kestra::SerializableDictionary<std::string, std::string> {};

  GameObjectDic m_GameObjectDatas;
  Vector3Dic m_Vector3Datas;
  IntDic m_IntDatas;
  StringDic m_StringDatas;
  engine::Vector3 m_Size{0, 0, 0};
  engine::Ref<TerrainNavData> terNavData;
  // Empty when the scene has no height boxes.
  std::vector<HeightData> m_HeightData;

  // The current holder, or null.
  static SceneDataHolder* singleton();

  // Adding a key that is present throws (nothing is replaced).
  void AddGameObjectData(const std::string& key, engine::GameObject* obj);
  void AddVector3Data(const std::string& key, engine::Vector3 v);
  void AddIntData(const std::string& key, int v);
  void AddStringData(const std::string& key, const std::string& v);
  // A missing key is logged and gives null / the zero vector.
  engine::GameObject* GetGameObjectData(const std::string& key);
  engine::Vector3 GetVector3Data(const std::string& key);
  // A missing key throws.
  int GetIntData(const std::string& key);
  std::string GetStringData(const std::string& key);

  float GetSceneHeight(float x, float z);

  void Awake() override;
  void OnDestroy() override;

 private:
  static inline engine::Ref<SceneDataHolder> p_Singleton;
};

// For scripts: the current holder's data, or null / the zero vector (silently) without one.
class SceneDataHolderFunction {
 public:
  static engine::GameObject* GetGameObjectData(const std::string& key);
  static engine::Vector3 GetVector3Data(const std::string& key);
};

}  // namespace Velk
