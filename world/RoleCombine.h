#pragma once
// A character assembled from parts that are separate scene objects (wings, mounts, weapons): named slots on
// the character, each putting its part in by attaching it to an attach point or by re-binding the part's
// skinned-mesh renderer to the character's skeleton. Only parents, bones and root bones change.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/RecordFields.h"

namespace engine {
class GameObject;
class SkinnedMeshRenderer;
class Transform;
}  // namespace engine

class RoleCombine : public engine::ScriptBehaviour {
 public:
  enum class CombeineType { Attach = 0, Skinned = 1 };

  struct CombineData {
    std::string key;
    engine::Ref<engine::GameObject> root;
    engine::Ref<engine::GameObject> root2;
    CombeineType type = CombeineType::Attach;
    engine::Ref<engine::GameObject> combineObj;
    std::vector<engine::Ref<engine::Transform>> skinedBones;
    std::vector<engine::Ref<engine::Transform>> bonesBac;
    engine::Ref<engine::Transform> rootBoneBac;
    // The part's renderer is bound to the skeleton and bonesBac/rootBoneBac hold its own (not stored).
    bool bound = false;
  };

  std::vector<CombineData> combineObjs;

  // Each returns the part that was in the slot before (or none), which the caller then owns; on an error
  // (logged) it returns obj, so that the caller can dispose of it.
  engine::GameObject* Attach(const std::string& key, engine::GameObject* obj);
  engine::GameObject* CombineSkinnedMesh(const std::string& key, engine::GameObject* obj);
  // Moves every part of source into this role; source's slots are emptied, and what this role held under
  // those keys is released (given back to its pool or destroyed).
  void Transfer(RoleCombine* source);
  void Clear();
  engine::GameObject* GetRider();
  CombineData* Find(const std::string& key);

  void OnEnable() override;

 private:
  // The slot of that key with a live root; none (logged as op's error) otherwise.
  CombineData* SlotWithRoot(const char* op, const std::string& key);
  // Puts obj in the slot (none empties it) the way its kind does.
  engine::GameObject* Put(CombineData& slot, engine::GameObject* obj);
};

namespace Velk {
// A marker that scripts look for on characters made in a scene.
class RoleCreateHolder : public engine::ScriptBehaviour {};
}  // namespace Velk

namespace DorvFramework {

class RoleCombineFunction {
 public:
  static constexpr const char* s_KeyWing = "wing";
  static constexpr const char* s_KeyRide = "ride";
  static constexpr const char* s_KeyWeapon = "weapon";
  static constexpr const char* s_KeyRide1 = "ride1";

  static void ChangeBody(RoleCombine* source, RoleCombine* target);
  static void ChangeWing(RoleCombine* source, engine::GameObject* wing);
  static void ChangeWeapon(RoleCombine* source, engine::GameObject* weapon);
  static void ChangeRider(RoleCombine* source, engine::GameObject* rider);
  static void ChangeRider1(RoleCombine* source, engine::GameObject* rider);
  static void Attach(RoleCombine* source, const std::string& key, engine::GameObject* riderObj);
  static void CombineSkinnedMesh(RoleCombine* source, const std::string& key, engine::GameObject* combineSkinObj);
  static void Clear(RoleCombine* source);
};

class RoleCreateHolderFunction {
 public:
  static engine::GameObject* GetSceneObject(const std::string& scenename);
};

}  // namespace DorvFramework

// A slot in object templates: {"key", "root", "root2", "type", "combineObj"}.
namespace engine {
KESTRA_RECORD_TRAITS(RoleCombine::CombineData)
}  // namespace engine
