// The scripts' face of the scene-object functions. Positions that the scripts read often come back as
// three plain numbers, which costs no table; everything else passes vectors as tables. A missing object
// where the function needs one, or a component type id outside 0 to 63, is an error in the calling script.
#include "engine/lua/LuaBinder.h"
#include "engine/lua/LuaClass.h"
#include "script/GameObjectFunction.h"

namespace DorvFramework {
namespace {

using engine::GameObject;
using GOF = GameObjectFunction;

int Push3(lua_State* L, engine::Vector3 v) {
  lua_pushnumber(L, v.x);
  lua_pushnumber(L, v.y);
  lua_pushnumber(L, v.z);
  return 3;
}

template <engine::Vector3 (*Get)(GameObject*)>
int PushXYZ(lua_State* L) {
  return engine::lua_detail::Guard(L, [](lua_State* s) { return Push3(s, Get(engine::LuaValue<GameObject*>::Check(s, 1))); });
}

int GetInt3LocalPosition(lua_State* L) { return Push3(L, GOF::GetInt3LocalPosition()); }

int GetBoxSize(lua_State* L) {
  return engine::lua_detail::Guard(L, [](lua_State* s) {
    engine::Vector2 v = GOF::GetBoxSize(engine::LuaValue<GameObject*>::Check(s, 1));
    lua_pushnumber(s, v.x);
    lua_pushnumber(s, v.y);
    return 2;
  });
}

std::optional<std::vector<engine::Component*>> ComponentsInChildren(GameObject* obj, int64_t id,
                                                                    std::optional<int> includeInactive) {
  return GOF::GetComponentInChildren(obj, id, includeInactive.value_or(0));
}

}  // namespace

KESTRA_LUA_BINDING(engine::LuaBinder::kFramework) {
  engine::LuaClass<GOF>(L, "DorvFramework.GameObjectFunction")
      .Doc("Scene objects for the scripts: create, find, move, re-parent, destroy, and components by type id (0 to 63).")
      .StaticMethod("New", &GOF::New)
      .StaticMethod("NewWithNameParent", &GOF::NewWithNameParent)
      .Doc("a new object of that name; with a parent it is parented and reset")
      .StaticMethod("Instantiate", &GOF::Instantiate)
      .Doc("a copy with the original's name exactly")
      .StaticMethod("InstantiateByParent", &GOF::InstantiateByParent)
      .StaticMethod("InstantiateByBrother", &GOF::InstantiateByBrother)
      .Doc("a copy under the brother's parent with the brother's local position, rotation and scale")
      .StaticMethod("Reset", &GOF::Reset)
      .Doc("local position zero, rotation identity, scale one")
      .StaticMethod("GetName", &GOF::GetName)
      .StaticMethod("SetName", &GOF::SetName)
      .StaticMethod("Find", &GOF::Find)
      .Doc("the descendant at a \"a/b/c\" path below the object, or nil")
      .StaticMethod("SetParent", &GOF::SetParent)
      .Doc("keeps the world placement; a nil parent makes the object a root")
      .StaticMethod("SetBrother", &GOF::SetBrother)
      .StaticMethod("ChangeLayer", &GOF::ChangeLayer)
      .Doc("the object and its active descendants take the parent's layer; the object is then reset")
      .StaticMethod("Destroy", &GOF::Destroy)
      .StaticMethod("DetachChildren", &GOF::DetachChildren)
      .StaticMethod("CleanChildren", &GOF::CleanChildren)
      .Doc("destroys every child at the end of the frame")
      .StaticMethod("RemoveAllChild", &GOF::RemoveAllChild)
      .StaticMethod("GetChildCount", &GOF::GetChildCount)
      .StaticMethod("GetChild", &GOF::GetChild)
      .StaticMethod("SetLocalPosition", &GOF::SetLocalPosition)
      .StaticMethod("SetPosition", &GOF::SetPosition)
      .StaticMethod("SetLocalScale", &GOF::SetLocalScale)
      .StaticMethod("SetLocalEulerAngles", &GOF::SetLocalEulerAngles)
      .StaticMethod("SetLocalRotation", &GOF::SetLocalRotation)
      .Doc("the local rotation from Euler angles in degrees")
      .StaticMethod("SetForward", &GOF::SetForward)
      .StaticMethod("SetUp", &GOF::SetUp)
      .StaticMethod("GetLocalScale", &GOF::GetLocalScale)
      .StaticMethod("GetLocalEulerAngles", &GOF::GetLocalEulerAngles)
      .StaticMethod("GetEulerAngles", &GOF::GetEulerAngles)
      .StaticMethod("GetForward", &GOF::GetForward)
      .StaticMethod("GetUp", &GOF::GetUp)
      .RawStatic("GetLocalPosition", &PushXYZ<&GOF::GetLocalPosition>)
      .Doc("(obj) -> x, y, z; 0, 0, 0 for nil")
      .RawStatic("GetPosition", &PushXYZ<&GOF::GetPosition>)
      .Doc("(obj) -> x, y, z of the world position; 0, 0, 0 for nil")
      .StaticMethod("TransformPoint", &GOF::TransformPoint)
      .StaticMethod("InverseTransformPoint", &GOF::InverseTransformPoint)
      .StaticMethod("TransformDirection", &GOF::TransformDirection)
      .StaticMethod("InverseTransformDirection", &GOF::InverseTransformDirection)
      .StaticMethod("AddComponnent", &GOF::AddComponnent)
      .Doc("adds a component of the type at that id")
      .StaticMethod("AddComponnentByType", &GOF::AddComponnentByType)
      .Doc("adds a component of a type from Velk.LuaHelper.GetType")
      .StaticMethod("TryGetComponent", &GOF::TryGetComponent)
      .StaticMethod("GetComponent", &GOF::GetComponent)
      .Doc("as TryGetComponent; a miss is reported to logError")
      .StaticMethod("TryGetComponentByName", &GOF::TryGetComponentByName)
      .StaticMethod("GetComponentByName", &GOF::GetComponentByName)
      .Doc("by registered type name; a miss is reported to logError")
      .StaticMethod("GetAndAddComponent", &GOF::GetAndAddComponent)
      .StaticMethod("FindChildByComponent", &GOF::FindChildByComponent)
      .Doc("the object of the first component of that type id in the object or its active descendants")
      .StaticMethod("GetComponentInChildren", &ComponentsInChildren)
      .Doc("every component of that type id below the object (inactive ones too when the third argument is not 0), or nil")
      .StaticMethod("FindChildsByComponent", &GOF::FindChildsByComponent)
      .Doc("the objects of those components, or nil")
      .RawStatic("GetBoxSize", &GetBoxSize)
      .Doc("(obj) -> x, y of the first box collider's size in the object or its active descendants")
      .StaticMethod("GetPanelInParent", &GOF::GetPanelInParent)
      .Doc("the largest depth of the screen UI panels on the object and its active ancestors, at least 1")
      .StaticMethod("SetActive", &GOF::SetActive)
      .StaticMethod("GetActive", &GOF::GetActive)
      .StaticMethod("SetGameObjectsActive", &GOF::SetGameObjectsActive)
      .StaticMethod("GetGameObjectByComponent", &GOF::GetGameObjectByComponent)
      .StaticMethod("DontDestroyOnLoad", &GOF::DontDestroyOnLoad)
      .Doc("hands the object to the resident object manager, which keeps it across scene loads")
      .StaticMethod("GetVector3LocalPosition", &GOF::GetVector3LocalPosition)
      .RawStatic("GetInt3LocalPosition", &GetInt3LocalPosition)
      .Doc("() -> 1.2, 1.5, 2.6")
      .StaticMethod("setVector3LocalPosition", &GOF::setVector3LocalPosition)
      .StaticMethod("setInt3LocalPosition", &GOF::setInt3LocalPosition);
}

}  // namespace DorvFramework
