// The cameras, touches and camera movers as scripts see them.
#include <lua.hpp>

#include "engine/core/Transform.h"
#include "engine/lua/LuaBinder.h"
#include "engine/lua/LuaClass.h"
#include "engine/render/Camera.h"
#include "engine/render/Texture.h"
#include "presentation/CameraManager.h"
#include "presentation/CameraMoves.h"
#include "presentation/MinimapCamera.h"
#include "presentation/SceneCameraDelegate.h"

namespace {

// Whether two references hold the same function.
bool SameFunction(const engine::LuaFunctionRef& a, const engine::LuaFunctionRef& b) {
  // Two references can be distinct objects and still hold one function, so both values are pushed
  // and compared on the Lua stack. A raw comparison runs no metamethods. Values of different
  // states cannot be compared this way and count as different, as does a reference without a
  // state.
  lua_State* L = a.state();
  if (!L || L != b.state()) return false;
  a.Push(L);
  b.Push(L);
  const bool same = lua_rawequal(L, -1, -2) != 0;
  // Both pushed values come off again, or each comparison would leave the caller's stack two
  // entries higher.
  lua_pop(L, 2);
  return same;
}

// The manager is an explicit first argument here, so a script may pass nil: setters then do
// nothing and getters give zero or nil. Only RegisterSceneTouchEvent takes no manager.
struct CameraManagerToLua {
  static void AddCutEvent(CameraManager* m, engine::LuaFunctionRef fn) {
    if (!m || !fn) return;
    // The handler captures its own copy of the reference, so it does not depend on the argument
    // outliving this call. A blend with no camera on one side reports an empty name for that side.
    const int id = m->AddCutEvent([fn](engine::VirtualCameraBase* from, engine::VirtualCameraBase* to) {
      fn.Call(from ? from->Name() : std::string(), to ? to->Name() : std::string());
    });
    // The manager removes handlers by id while scripts know only their function, so the pair is
    // kept for RemoveCutEvent to search. An id of 0 is not recorded.
    if (id) m->luaCutHandlers.emplace_back(fn, id);
  }
  static void RemoveCutEvent(CameraManager* m, engine::LuaFunctionRef fn) {
    if (!m) return;
    auto& handlers = m->luaCutHandlers;
    // One call removes one registration, the earliest: a function added twice has to be removed
    // twice.
    for (auto it = handlers.begin(); it != handlers.end(); ++it)
      if (SameFunction(it->first, fn)) {
        // The id is read before erase, which invalidates the iterator; for the same reason the
        // loop is left at once.
        m->RemoveCutEvent(it->second);
        handlers.erase(it);
        return;
      }
  }
  static void SetCameraMode(CameraManager* m, const std::string& type) {
    if (m) m->SetCameraMode(type);
  }
  static void SetCameraFollow(CameraManager* m, engine::GameObject* followObj, engine::GameObject* lookAtObj) {
    if (m) m->SetCameraFollow(followObj, lookAtObj);
  }
  static engine::GameObject* GetActiveCameraFollow(CameraManager* m) {
    // The brain, its active camera and that camera's follow target can each be absent, and the
    // first gap ends the chain with nil.
    engine::VirtualCameraBrain* brain = m ? m->cameraBrain() : nullptr;
    engine::VirtualCameraBase* active = brain ? brain->ActiveVirtualCamera() : nullptr;
    engine::Transform* f = active ? active->Follow() : nullptr;
    return f ? f->gameObject() : nullptr;
  }
  static void RegisterSceneTouchEvent(engine::LuaFunctionRef up, engine::LuaFunctionRef down,
                                      engine::LuaFunctionRef move) {
    // The callbacks go to a static function of TouchEventBase, so no manager has to exist yet when
    // a script registers them.
    TouchEventBase::RegisterLuaEvent(std::move(up), std::move(down), std::move(move));
  }
  static void SetBodyOffset(CameraManager* m, const std::string& type, engine::Vector3 v) {
    if (m) m->SetBodyOffset(type, v);
  }
  static engine::Vector3 GetBodyOffset(CameraManager* m, const std::string& type) {
    return m ? m->GetBodyOffset(type) : engine::Vector3(0, 0, 0);
  }
  static void SetAnimOffset(CameraManager* m, const std::string& type, engine::Vector3 v) {
    if (m) m->SetAnimOffset(type, v);
  }
  static engine::Vector3 GetAnimOffset(CameraManager* m, const std::string& type) {
    return m ? m->GetAnimOffset(type) : engine::Vector3(0, 0, 0);
  }
  static void SetTrackedObjectOffset(CameraManager* m, engine::Vector3 top, engine::Vector3 mid, engine::Vector3 bottom) {
    if (m) m->SetTrackedObjectOffset(top, mid, bottom);
  }
  static void SetTrackedObjectHeight(CameraManager* m, float top, float mid, float bottom) {
    // The manager's own method is spelled SetTrackObjectHeight; scripts see the longer name of
    // this wrapper.
    if (m) m->SetTrackObjectHeight(top, mid, bottom);
  }
  static engine::Vector3 GetRigTrackeOffset(CameraManager* m, int rig) {
    return m ? m->GetRigObjectOffset(rig) : engine::Vector3(0, 0, 0);
  }
  static float GetRigTrackHeight(CameraManager* m, int rig) { return m ? m->GetRigTrackHeight(rig) : 0.0f; }
  static void TargetHeadingEnble(CameraManager* m, int on) {
    // Any number but 0 switches it on, so 2 counts the same as 1.
    if (m) m->set_TargetHeading(on != 0);
  }
  // The answer is a number, and 0 is true in a Lua condition, so scripts have to compare it with
  // 1.
  static int GetTargetHeading(CameraManager* m) { return m && m->TargetHeading() ? 1 : 0; }
};

// A script sets a move up with ChangeFieldOfView and only then calls StartChange, since the latter
// just starts the clock and the stepping.
struct CameraMoveFunction {
  static void ChangeFieldOfView(CameraMove* c, engine::GameObject* camera, int f1, int f2, int lerp, engine::Vector3 to,
                                engine::Vector3 offset) {
    // The field values arrive as whole numbers and lerp as a number where 0 means false.
    // CameraMove works on transforms, so the game object is exchanged for its transform here.
    if (c) c->ChangeFieldOfView(engine::TransformOf(camera), static_cast<float>(f1), static_cast<float>(f2), lerp != 0, to, offset);
  }
  static void StartChange(CameraMove* c) {
    if (c) c->StartChange();
  }
  static void SetMoveFinishCallback(CameraMove* c, engine::LuaFunctionRef fn) {
    // CameraMove drops the callback once it has fired, so a script has to set it again for each
    // move it wants reported.
    if (c) c->SetMoveFinishCallback(std::move(fn));
  }
};

// SetPos starts the move at once and draws the arc's centre at that moment, so SetRandX and
// SetRandY have to come before it; later changes affect only the next SetPos.
struct CurverMoveFunction {
  static void SetPos(CurverMove* c, engine::GameObject* target, engine::LuaFunctionRef fn) {
    if (c) c->SetPos(engine::TransformOf(target), std::move(fn));
  }
  static void SetTime(CurverMove* c, float seconds) {
    // The time is read on every frame and may change during a move: going from 4 to 2 seconds
    // after one second lifts the fraction from 0.25 to 0.5. Zero or less puts the object on the
    // target at its next step.
    if (c) c->set_time(seconds);
  }
  static void SetRandX(CurverMove* c, engine::Vector2 v) {
    // The two components are the ends of the range for the random x shift, not a position.
    if (c) c->set_randX(v);
  }
  static void SetRandY(CurverMove* c, engine::Vector2 v) {
    if (c) c->set_randY(v);
  }
};

}  // namespace

// Each Doc describes the entry just before it, so a new entry must not be put between a method and
// its Doc.
KESTRA_LUA_BINDING(engine::LuaBinder::kFramework + 95) {
  engine::LuaClass<CameraManager>(L, "CameraManager")
      .Base<engine::ScriptBehaviour>()
      .Doc("The scene's camera set-up: named virtual cameras, modes, offsets, shakes and the touch routing.")
      .Method("SetCameraMode", &CameraManager::SetCameraMode)
      .Method("Shake", &CameraManager::Shake)
      .Doc("shake(time, amplitude, intensity, repeats): repeats + 1 periods of time seconds; a new shake replaces a running one")
      .Method("PullCameraFar", &CameraManager::PullCameraFar)
      .Property("TargetHeading", &CameraManager::TargetHeading, &CameraManager::set_TargetHeading);
  engine::LuaClass<CameraManagerToLua>(L, "CameraManagerToLua")
      .StaticMethod("AddCutEvent", &CameraManagerToLua::AddCutEvent)
      .Doc("calls fn(outgoingName, incomingName) when the brain completes a blend")
      .StaticMethod("RemoveCutEvent", &CameraManagerToLua::RemoveCutEvent)
      .Doc("removes the handler that AddCutEvent made for that function")
      .StaticMethod("SetCameraMode", &CameraManagerToLua::SetCameraMode)
      .Doc("shows the group's camera of that name; nothing for a nil manager")
      .StaticMethod("SetCameraFollow", &CameraManagerToLua::SetCameraFollow)
      .StaticMethod("GetActiveCameraFollow", &CameraManagerToLua::GetActiveCameraFollow)
      .StaticMethod("RegisterSceneTouchEvent", &CameraManagerToLua::RegisterSceneTouchEvent)
      .Doc("replaces the scene touch callbacks (up, down, move), each called with the touched point")
      .StaticMethod("SetBodyOffset", &CameraManagerToLua::SetBodyOffset)
      .StaticMethod("GetBodyOffset", &CameraManagerToLua::GetBodyOffset)
      .StaticMethod("SetAnimOffset", &CameraManagerToLua::SetAnimOffset)
      .StaticMethod("GetAnimOffset", &CameraManagerToLua::GetAnimOffset)
      .StaticMethod("SetTrackedObjectOffset", &CameraManagerToLua::SetTrackedObjectOffset)
      .StaticMethod("SetTrackedObjectHeight", &CameraManagerToLua::SetTrackedObjectHeight)
      .StaticMethod("GetRigTrackeOffset", &CameraManagerToLua::GetRigTrackeOffset)
      .StaticMethod("GetRigTrackHeight", &CameraManagerToLua::GetRigTrackHeight)
      .StaticMethod("TargetHeadingEnble", &CameraManagerToLua::TargetHeadingEnble)
      .StaticMethod("GetTargetHeading", &CameraManagerToLua::GetTargetHeading);
  // Scripts call Get with a game object and then Shake on the result; Get gives nil only when it
  // is handed no object.
  engine::LuaClass<CameraShake>(L, "CameraShake")
      .Base<engine::ScriptBehaviour>()
      .StaticMethod("Get", &CameraShake::Get)
      .Method("Shake", &CameraShake::Shake);
  // These two classes expose only what they inherit; their own operations are in the function
  // tables below, which accept a nil component.
  engine::LuaClass<CameraMove>(L, "CameraMove").Base<engine::ScriptBehaviour>();
  engine::LuaClass<CurverMove>(L, "CurverMove").Base<engine::ScriptBehaviour>();
  engine::LuaClass<CameraMoveFunction>(L, "CameraMoveFunction")
      .StaticMethod("ChangeFieldOfView", &CameraMoveFunction::ChangeFieldOfView)
      .Doc("(move, cameraObj, field1, field2, lerp, to, offset): sets up the arc of the camera's parent")
      .StaticMethod("StartChange", &CameraMoveFunction::StartChange)
      .StaticMethod("SetMoveFinishCallback", &CameraMoveFunction::SetMoveFinishCallback);
  engine::LuaClass<CurverMoveFunction>(L, "CurverMoveFunction")
      .StaticMethod("SetPos", &CurverMoveFunction::SetPos)
      .Doc("(move, targetObj, fn): arcs the object to the target; fn() when within reach")
      .StaticMethod("SetTime", &CurverMoveFunction::SetTime)
      .StaticMethod("SetRandX", &CurverMoveFunction::SetRandX)
      .StaticMethod("SetRandY", &CurverMoveFunction::SetRandY);
  // The object itself offers no conversions to scripts. They are in the next table, which finds
  // the current camera by itself.
  engine::LuaClass<MinimapCamera>(L, "MinimapCamera").Base<engine::ScriptBehaviour>();
  engine::LuaClass<MiniMapCameraFunction>(L, "MiniMapCameraFunction")
      .StaticMethod("GetMapTexture", &MiniMapCameraFunction::GetMapTexture)
      .StaticMethod("TransformWorldToUV", &MiniMapCameraFunction::TransformWorldToUV)
      .Doc("map pixels from the texture's centre; zero without a minimap camera")
      .StaticMethod("TransformWorldDirToUV", &MiniMapCameraFunction::TransformWorldDirToUV)
      .StaticMethod("TransformUVToWorld", &MiniMapCameraFunction::TransformUVToWorld);
  // These functions take no delegate argument, as they work on the one singleton.
  engine::LuaClass<SceneCameraDelegateToLua>(L, "SceneCameraDelegateToLua")
      .StaticMethod("GetFreeLookObj", &SceneCameraDelegateToLua::GetFreeLookObj)
      .StaticMethod("GetObj", &SceneCameraDelegateToLua::GetObj)
      .StaticMethod("MakeGray", &SceneCameraDelegateToLua::MakeGray)
      .Doc("grey intensity, kept within [0, 1]")
      .StaticMethod("SetGrayEnable", &SceneCameraDelegateToLua::SetGrayEnable);
}
