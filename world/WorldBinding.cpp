// The scene data holder, the height grid and the scene touch service as scripts see them.
#include "engine/lua/LuaBinder.h"
#include "engine/lua/LuaClass.h"
#include "world/SceneDataHolder.h"
#include "world/SceneTouchDelegate.h"
#include "world/TerrainNavData.h"

namespace Velk {

namespace {
SceneDataHolder* CurrentHolder() { return SceneDataHolder::singleton(); }
// Lua receives the raw pointer from Get, and h must not be null.
TerrainNavData* HolderGrid(SceneDataHolder* h) { return h->terNavData.Get(); }
// Returns a copy, so changing the result leaves the holder's m_Size as it was.
engine::Vector3 HolderSize(SceneDataHolder* h) { return h->m_Size; }
// Lua treats 0 as true, so scripts have to compare the result with 1 rather than test it directly.
int Collect(TerrainNavData* d) { return d->CollectData() ? 1 : 0; }
// The binding takes a pointer, while Singleton returns a reference.
SceneTouchDelegate* TouchSingleton() { return &SceneTouchDelegate::Singleton(); }
}  // namespace

KESTRA_LUA_BINDING(engine::LuaBinder::kFramework + 30) {
  engine::LuaEnum<SceneObjRoot> roots(L, "Velk.SceneObjRoot");
  // Both ends are included: if Count were 3, the values -1, 0, 1, 2 and 3 would be registered. The
  // names come from SceneObjRootName, which CollectData also uses for tags, so a changed name
  // affects both.
  for (int i = -1; i <= static_cast<int>(SceneObjRoot::Count); ++i)
    roots.Value(SceneObjRootName(static_cast<SceneObjRoot>(i)), static_cast<SceneObjRoot>(i));
  // TryGetHeight and heightData are not bound, so a script cannot tell a missing sample from
  // ground at height 0.
  engine::LuaClass<TerrainNavData>(L, "Velk.TerrainNavData")
      .Base<engine::ScriptBehaviour>()
      .Method("GetHeight", &TerrainNavData::GetHeight)
      .Doc("the height at the lattice point nearest (x, z), halves to even; 0 off the lattice")
      .Method("GetNavLength", &TerrainNavData::GetNavLength)
      .Method("CollectData", &Collect)
      .Doc("fills the grid from the navigation surface (only where the scene is built, not while playing); 1 when done");
  // Calling a method on nil is an error in Lua; passing the grid as an argument lets the null
  // check in C++ answer instead.
  engine::LuaClass<TerrainNavDataFunction>(L, "Velk.TerrainNavDataFunction")
      .StaticMethod("GetHeight", &TerrainNavDataFunction::GetHeight)
      .Doc("navData:GetHeight(x, z), or 0 for a nil or destroyed navData");
  // A Doc text belongs to the entry just before it, so a new member goes after that pair, not
  // between. The getters differ on a missing key: objects and vectors fall back to a value, while
  // ints and strings raise, so scripts must be sure of those keys.
  engine::LuaClass<SceneDataHolder>(L, "Velk.SceneDataHolder")
      .Base<engine::ScriptBehaviour>()
      .StaticProperty("singleton", &CurrentHolder)
      .Doc("the holder of the loaded scene, or nil")
      .Property("terNavData", &HolderGrid)
      .Property("m_Size", &HolderSize)
      .Method("AddGameObjectData", &SceneDataHolder::AddGameObjectData)
      .Doc("raises an error for a key that is present")
      .Method("AddVector3Data", &SceneDataHolder::AddVector3Data)
      .Method("AddIntData", &SceneDataHolder::AddIntData)
      .Method("AddStringData", &SceneDataHolder::AddStringData)
      .Method("GetGameObjectData", &SceneDataHolder::GetGameObjectData)
      .Doc("nil (logged) for a missing key")
      .Method("GetVector3Data", &SceneDataHolder::GetVector3Data)
      .Doc("the zero vector (logged) for a missing key")
      .Method("GetIntData", &SceneDataHolder::GetIntData)
      .Doc("raises an error for a missing key")
      .Method("GetStringData", &SceneDataHolder::GetStringData)
      .Doc("raises an error for a missing key")
      .Method("GetSceneHeight", &SceneDataHolder::GetSceneHeight)
      .Doc("the ground height at (x, z): the grid, else the first height box holding the point, else the scene's");
  // These take no holder from the script. Only objects and vectors have such a form; ints and
  // strings are read through the singleton property, which can be nil.
  engine::LuaClass<SceneDataHolderFunction>(L, "Velk.SceneDataHolderFunction")
      .StaticMethod("GetGameObjectData", &SceneDataHolderFunction::GetGameObjectData)
      .Doc("the current holder's object, or nil (without a message)")
      .StaticMethod("GetVector3Data", &SceneDataHolderFunction::GetVector3Data)
      .Doc("the current holder's vector, or the zero vector (without a message)");
  // Singleton is a function here and needs parentheses, unlike the singleton property of
  // SceneDataHolder. Lua names are case-sensitive, so TouchedObject and touchedObject are separate
  // entries, the first a property read through a method, the second the field itself.
  // RegisterLuaEvent takes the up callback first, before down and move.
  engine::LuaClass<SceneTouchDelegate>(L, "Velk.SceneTouchDelegate")
      .Doc("The primary pointer as touch down, move and up on the scene; call Update once a frame.")
      .StaticMethod("Singleton", &TouchSingleton)
      .StaticMethod("RegisterLuaEvent", &SceneTouchDelegate::RegisterLuaEvent)
      .Doc("replaces the callbacks (touchUp, touchDown, touchMove), each called with the world point; nil for none")
      .StaticMethod("GetTouchObjectToLua", &SceneTouchDelegate::GetTouchObjectToLua)
      .Method("Update", &SceneTouchDelegate::Update)
      .Property("TouchedObject", &SceneTouchDelegate::TouchedObject)
      .Field("touchedObject", &SceneTouchDelegate::touchedObject)
      .Property("TouchLayerMask", &SceneTouchDelegate::TouchLayerMask, &SceneTouchDelegate::SetTouchLayerMask);
}

}  // namespace Velk
