#pragma once
// The scripts' library over scene objects: create, find, move, re-parent and destroy them, and reach their
// components by small numbers. The numbers index one fixed table of 64 registered type names; its row order
// is the scripts' contract. A row resolves to its type through the type registry the first time it is
// used after the type registered, so a type that a later library brings fills its row without a change
// here; until then the row answers as a type that no object has.
//
// Missing objects: most operations do nothing, or give none / zero, for a null or destroyed object. Those
// marked "raises" throw instead (engine::NullReferenceError, std::out_of_range), which the binding layer
// turns into an error in the calling script. An id outside 0 to 63 always raises.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/math/Math.h"

namespace DorvFramework {

class GameObjectFunction {
 public:
  static constexpr int kComponentTypeCount = 64;

  // The registered name at id; raises outside 0 to 63.
  static const char* ComponentTypeName(int64_t id);
  // The component type at id, or null while no component type of that name is registered; raises outside
  // 0 to 63.
  static const engine::TypeInfo* ComponentType(int64_t id);

  static engine::GameObject* New();
  // With a parent the new object is parented, then reset.
  static engine::GameObject* NewWithNameParent(const std::string& name, engine::GameObject* parent);
  // Copies keep obj's name exactly, without the engine's copy suffix.
  static engine::GameObject* Instantiate(engine::GameObject* obj);
  // Under parent's transform, then reset; raises for a missing parent.
  static engine::GameObject* InstantiateByParent(engine::GameObject* obj, engine::GameObject* parent);
  // Under brother's parent with brother's local pose; raises for a missing obj or brother.
  static engine::GameObject* InstantiateByBrother(engine::GameObject* obj, engine::GameObject* brother);
  // Local position zero, rotation identity, scale one; raises.
  static void Reset(engine::GameObject* obj);
  static std::string GetName(engine::GameObject* obj);
  static void SetName(engine::GameObject* obj, const std::string& name);
  // The descendant at a "a/b/c" path below obj, or none.
  static engine::GameObject* Find(engine::GameObject* obj, const std::string& path);
  // Keeps the world placement; a missing parent detaches obj to the scene root.
  static void SetParent(engine::GameObject* obj, engine::GameObject* parent);
  // Re-parents obj to brother's parent; raises.
  static void SetBrother(engine::GameObject* obj, engine::GameObject* brother);
  // obj and its active descendants take parent's layer, then obj is reset; raises, changing nothing.
  static void ChangeLayer(engine::GameObject* obj, engine::GameObject* parent);
  static void Destroy(engine::GameObject* obj);
  static void DetachChildren(engine::GameObject* obj);
  // Destroys every child of the moment (the engine destroys at the end of the frame).
  static void CleanChildren(engine::GameObject* obj);
  static void RemoveAllChild(engine::GameObject* obj) { CleanChildren(obj); }
  static int GetChildCount(engine::GameObject* obj);
  // Raises for a missing obj and for an index out of range.
  static engine::GameObject* GetChild(engine::GameObject* obj, int index);

  static void SetLocalPosition(engine::GameObject* obj, engine::Vector3 v);
  static void SetPosition(engine::GameObject* obj, engine::Vector3 v);
  static void SetLocalScale(engine::GameObject* obj, engine::Vector3 v);
  static void SetLocalEulerAngles(engine::GameObject* obj, engine::Vector3 v);
  static void SetLocalRotation(engine::GameObject* obj, engine::Vector3 euler);
  static void SetForward(engine::GameObject* obj, engine::Vector3 v);
  static void SetUp(engine::GameObject* obj, engine::Vector3 v);
  static engine::Vector3 GetLocalScale(engine::GameObject* obj);
  static engine::Vector3 GetLocalEulerAngles(engine::GameObject* obj);
  static engine::Vector3 GetEulerAngles(engine::GameObject* obj);
  static engine::Vector3 GetForward(engine::GameObject* obj);
  static engine::Vector3 GetUp(engine::GameObject* obj);
  // Three numbers on the script side.
  static engine::Vector3 GetLocalPosition(engine::GameObject* obj);
  static engine::Vector3 GetPosition(engine::GameObject* obj);
  // Between obj's local space and world space; raise.
  static engine::Vector3 TransformPoint(engine::GameObject* obj, engine::Vector3 v);
  static engine::Vector3 InverseTransformPoint(engine::GameObject* obj, engine::Vector3 v);
  static engine::Vector3 TransformDirection(engine::GameObject* obj, engine::Vector3 v);
  static engine::Vector3 InverseTransformDirection(engine::GameObject* obj, engine::Vector3 v);

  // The component operations by id raise for a missing obj, except the Try form, which gives none.
  static engine::Component* AddComponnent(engine::GameObject* obj, int64_t id);
  static engine::Component* AddComponnentByType(engine::GameObject* obj, const engine::TypeInfo* type);
  static engine::Component* TryGetComponent(engine::GameObject* obj, int64_t id);
  // As TryGetComponent; a miss is reported to the script function "logError".
  static engine::Component* GetComponent(engine::GameObject* obj, int64_t id);
  static engine::Component* TryGetComponentByName(engine::GameObject* obj, const std::string& typeName);
  static engine::Component* GetComponentByName(engine::GameObject* obj, const std::string& typeName);
  static engine::Component* GetAndAddComponent(engine::GameObject* obj, int64_t id);
  // The object of the first component of type id in obj or its active descendants.
  static engine::GameObject* FindChildByComponent(engine::GameObject* obj, int64_t id);
  // None instead of an empty list.
  static std::optional<std::vector<engine::Component*>> GetComponentInChildren(engine::GameObject* obj, int64_t id,
                                                                                int includeInactive = 0);
  static std::optional<std::vector<engine::GameObject*>> FindChildsByComponent(engine::GameObject* obj, int64_t id,
                                                                                int includeInactive);
  // x and y of the size of the first box collider in obj or its active descendants.
  static engine::Vector2 GetBoxSize(engine::GameObject* obj);
  // The largest screen UI panel depth on obj and its active ancestors, at least 1; raises.
  static int GetPanelInParent(engine::GameObject* obj);
  // The same for any type with an integer "depth" field.
  static int MaxDepthInParent(engine::GameObject* obj, const engine::TypeInfo* type);

  static void SetActive(engine::GameObject* obj, int active);
  static int GetActive(engine::GameObject* obj);
  static void SetGameObjectsActive(const std::optional<std::vector<engine::GameObject*>>& objs, int active);
  static engine::GameObject* GetGameObjectByComponent(engine::Component* component);
  // Hands obj to the resident object manager, which keeps it across scene loads.
  static void DontDestroyOnLoad(engine::GameObject* obj);

  // Probes of the cost of passing vectors across the script boundary; they touch no object.
  static engine::Vector3 GetVector3LocalPosition();
  static engine::Vector3 GetInt3LocalPosition();
  static void setVector3LocalPosition(engine::Vector3) {}
  static void setInt3LocalPosition(float, float, float) {}
};

}  // namespace DorvFramework
