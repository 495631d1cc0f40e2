// The engine's own classes as scripts see them.
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/lua/LuaBinder.h"
#include "engine/lua/LuaClass.h"

namespace engine {
namespace {

// Wrappers bound with Method or Property take the object first: the binder reads it from stack
// position 1 and hands the script's own arguments to the remaining parameters.
std::string ObjectName(Object* o) { return o->name(); }
void SetObjectName(Object* o, std::string n) { o->set_name(std::move(n)); }
// Bound as static functions, so the object is an ordinary argument. The two Destroy wrappers
// differ in parameter count because overloads are matched on the exact number of arguments:
// Destroy(o) has one and Destroy(o, 0.5) has two.
void DestroyObject(Object* o) { Object::Destroy(o); }
void DestroyObjectLater(Object* o, float delay) { Object::Destroy(o, delay); }
void DestroyObjectNow(Object* o) { Object::DestroyImmediate(o); }
GameObject* NewGameObject(std::string name) { return GameObject::Create(name); }
GameObject* ComponentObject(Component* c) { return c->gameObject(); }
Transform* ComponentTransform(Component* c) { return c->transform(); }
Component* ComponentGet(Component* c, std::string type) { return c->gameObject()->GetComponent(type); }
Component* GameObjectGet(GameObject* go, std::string type) { return go->GetComponent(type); }
Component* GameObjectAdd(GameObject* go, std::string type) { return go->AddComponent(type); }
std::string GameObjectTag(GameObject* go) { return go->tag(); }
// The stack count includes the object itself, so t:SetParent(p) arrives with two values and
// matches this wrapper, while t:SetParent(p, false) arrives with three and matches the next.
void SetParentKeep(Transform* t, Transform* p) { t->SetParent(p, true); }
void SetParentWith(Transform* t, Transform* p, bool stays) { t->SetParent(p, stays); }
void Log(std::string m) { Debug::Log(m); }
void LogWarning(std::string m) { Debug::LogWarning(m); }
void LogError(std::string m) { Debug::LogError(m); }

}  // namespace

// The order of the statements matters. Each LuaClass temporary writes its methods when its
// statement ends, and Base copies what the base holds at that moment, so Object must be finished
// before Component, and Component before Behaviour.
KESTRA_LUA_BINDING(LuaBinder::kEngineBase) {
  // WarnNil marks just the overload added last, so each Destroy needs its own. The object argument
  // is at stack position 1, which gives the mask 1 << 1 = 2.
  LuaClass<Object>(L, "Object")
      .Doc("The base of every engine object; test a destroyed one with IsNull(obj).")
      .Property("name", &ObjectName, &SetObjectName)
      .Method("GetInstanceID", &Object::GetInstanceID)
      .StaticMethod("Destroy", &DestroyObject)
      .Doc("destroys the object at the end of the frame (or after the delay in seconds)")
      .WarnNil()
      .StaticMethod("Destroy", &DestroyObjectLater)
      .WarnNil()
      .StaticMethod("DestroyImmediate", &DestroyObjectNow)
      .Doc("destroys the object at once")
      .WarnNil();
  // Base comes before the members because inheriting keeps entries the class already has; members
  // bound afterwards replace inherited ones of the same name.
  LuaClass<Component>(L, "Component")
      .Base<Object>()
      .Property("gameObject", &ComponentObject)
      .Property("transform", &ComponentTransform)
      .Method("GetComponent", &ComponentGet)
      .Doc("the component of that type name on the same object, or nil");
  LuaClass<Behaviour>(L, "Behaviour")
      .Base<Component>()
      .Property("enabled", &Behaviour::enabled, &Behaviour::set_enabled)
      .Property("isActiveAndEnabled", &Behaviour::isActiveAndEnabled);
  // Adds no members of its own, but gives the type its script name and the copied Behaviour
  // members, ready for classes that name it as their base.
  LuaClass<ScriptBehaviour>(L, "ScriptBehaviour").Base<Behaviour>();
  // Static functions read their first argument at stack position 1, so scripts call them with a
  // dot; a colon would pass the class table as the message.
  LuaClass<Debug>(L, "Debug")
      .StaticMethod("Log", &Log)
      .StaticMethod("LogWarning", &LogWarning)
      .StaticMethod("LogError", &LogError);
  // The base of every wait object handed to scripts; Yield(wait) suspends a routine until it is over.
  LuaClass<CustomYieldInstruction>(L, "CustomYieldInstruction")
      .Doc("A wait object: Yield(wait) inside a frame routine suspends it until the wait is over.")
      .Property("keepWaiting", &CustomYieldInstruction::keepWaiting)
      .Doc("true while the wait goes on");
  LuaClass<Time>(L, "Time")
      .StaticProperty("deltaTime", &Time::deltaTime)
      .StaticProperty("time", &Time::time)
      .StaticProperty("frameCount", &Time::frameCount)
      .StaticProperty("timeScale", &Time::timeScale, &Time::set_timeScale);
}

// Runs at a later order than the base classes, since GameObject and Transform copy members from
// Object and Component.
KESTRA_LUA_BINDING(LuaBinder::kEngineClasses) {
  // Each function is classified by its own type, so a property such as tag can pair a free getter
  // with a member setter.
  LuaClass<GameObject>(L, "GameObject")
      .Base<Object>()
      .StaticMethod("New", &NewGameObject)
      .Doc("a new empty object of that name in the active scene")
      .StaticMethod("Find", &GameObject::Find)
      .Doc("the active object of that name, or nil")
      .Property("transform", &GameObject::transform)
      .Property("activeSelf", &GameObject::activeSelf)
      .Property("activeInHierarchy", &GameObject::activeInHierarchy)
      .Property("layer", &GameObject::layer, &GameObject::set_layer)
      .Property("tag", &GameObjectTag, &GameObject::set_tag)
      .Method("SetActive", &GameObject::SetActive)
      .Method("GetComponent", &GameObjectGet)
      .Method("AddComponent", &GameObjectAdd)
      .Doc("adds a component by its registered type name; nil for an unknown type");
  // Both SetParent overloads go under one name, and Doc describes that name as a whole, so one
  // text covers both.
  LuaClass<Transform>(L, "Transform")
      .Base<Component>()
      .Property("parent", &Transform::parent, &Transform::set_parent)
      .Property("childCount", &Transform::childCount)
      .Property("position", &Transform::position, &Transform::set_position)
      .Property("localPosition", &Transform::localPosition, &Transform::set_localPosition)
      .Property("localScale", &Transform::localScale, &Transform::set_localScale)
      .Property("rotation", &Transform::rotation, &Transform::set_rotation)
      .Property("eulerAngles", &Transform::eulerAngles, &Transform::set_eulerAngles)
      .Method("GetChild", &Transform::GetChild)
      .Method("Find", &Transform::Find)
      .Method("SetParent", &SetParentKeep)
      .Doc("nil makes it a root; with false the local position, rotation and scale are kept instead of the world ones")
      .Method("SetParent", &SetParentWith)
      .Method("SetAsLastSibling", &Transform::SetAsLastSibling);
}

}  // namespace engine
