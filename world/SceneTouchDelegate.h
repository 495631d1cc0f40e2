#pragma once
// The primary pointer (the first touch, or the left mouse button) as three script events on the 3D scene:
// touch down, move and up, each with the world point under the pointer. The scripts fetch the one instance,
// register their callbacks once and call Update themselves every frame. A press on the screen UI is no
// scene touch.
#include <functional>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/lua/LuaValue.h"
#include "engine/math/Math.h"

namespace Velk {

class SceneTouchDelegate {
 public:
  using TouchFunc = std::function<void(engine::Vector3)>;
  // Moves are looked at every this many frames of a held touch, and sent after this distance.
  static constexpr int kMoveCheckFrames = 8;
  static constexpr float kMoveDistance = 2.0f;
  static constexpr float kRayLength = 100.0f;

  bool m_IsTouch = false;
  std::string m_RootName;
  engine::Vector3 showTouchPos{0, 0, 0};
  int m_CurrentMoveFrame = 0;
  engine::Vector3 m_LastMoveEvePos{0, 0, 0};
  int touchLayerMask = (1 << 13) | (1 << 14);  // ColliderScene and ColliderRole
  engine::Ref<engine::GameObject> touchedObject;

  static SceneTouchDelegate& Singleton();
  // Replaces the three callbacks (up, down, move); any may be nil.
  static void RegisterLuaEvent(engine::LuaFunctionRef touchUp, engine::LuaFunctionRef touchDown,
                               engine::LuaFunctionRef touchMove);
  void Update();
  static engine::GameObject* GetTouchObjectToLua();
  engine::GameObject* TouchedObject() const { return touchedObject.Get(); }
  int TouchLayerMask() const { return touchLayerMask; }
  void SetTouchLayerMask(int mask) { touchLayerMask = mask; }

  // Where the name of the screen UI's root comes from (the panel manager's root, set by the UI layer).
  static void SetUIRootSource(std::function<engine::GameObject*()> source);

 private:
  SceneTouchDelegate() = default;
  // The point under the pointer; false (the point zero) when nothing is hit or there is no scene to hit.
  bool getTouchScenePos(engine::Vector3& point);
  bool isTouchUI();
  void TouchDown(engine::Vector3 p);
  void TouchMove(engine::Vector3 p);
  void TouchUp(engine::Vector3 p);

  static inline engine::LuaFunctionRef m_LuaTouchUp, m_LuaTouchDown, m_LuaTouchMove;
};

}  // namespace Velk
