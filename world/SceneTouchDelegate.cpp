#include "world/SceneTouchDelegate.h"

#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/uikit/UICamera.h"
#include "world/SceneDataHolder.h"

namespace Velk {

namespace {

std::function<engine::GameObject*()>& RootSource() {
  static std::function<engine::GameObject*()> source;
  return source;
}

// The primary pointer: the first touch while there is one, else the left mouse button.
struct Pointer {
  bool down = false, up = false, held = false;
  engine::Vector3 position{0, 0, 0};
};

Pointer PrimaryPointer() {
  Pointer p;
  if (engine::Input::touchCount() > 0) {
    const engine::Touch t = engine::Input::GetTouch(0);
    p.down = t.phase == engine::TouchPhase::Began;
    p.up = t.phase == engine::TouchPhase::Ended || t.phase == engine::TouchPhase::Canceled;
    p.held = !p.up;
    p.position = {t.position.x, t.position.y, 0};
    return p;
  }
  p.down = engine::Input::GetMouseButtonDown(0);
  p.up = engine::Input::GetMouseButtonUp(0);
  p.held = engine::Input::GetMouseButton(0);
  p.position = engine::Input::mousePosition();
  return p;
}

}  // namespace

SceneTouchDelegate& SceneTouchDelegate::Singleton() {
  static SceneTouchDelegate* instance = new SceneTouchDelegate();
  return *instance;
}

void SceneTouchDelegate::RegisterLuaEvent(engine::LuaFunctionRef touchUp, engine::LuaFunctionRef touchDown,
                                          engine::LuaFunctionRef touchMove) {
  m_LuaTouchUp = std::move(touchUp);
  m_LuaTouchDown = std::move(touchDown);
  m_LuaTouchMove = std::move(touchMove);
}

engine::GameObject* SceneTouchDelegate::GetTouchObjectToLua() { return Singleton().touchedObject.Get(); }

void SceneTouchDelegate::SetUIRootSource(std::function<engine::GameObject*()> source) {
  RootSource() = std::move(source);
}

bool SceneTouchDelegate::getTouchScenePos(engine::Vector3& point) {
  point = {0, 0, 0};
  touchedObject.Reset();
  engine::Camera* camera = engine::Camera::main();
  if (!SceneDataHolder::singleton() || !camera) return false;
  engine::RaycastHit hit;
  if (!engine::Physics::Raycast(camera->ScreenPointToRay(PrimaryPointer().position), hit, kRayLength,
                                touchLayerMask))
    return false;
  touchedObject = engine::Ref<engine::GameObject>(hit.gameObject());
  point = hit.point;
  return true;
}

bool SceneTouchDelegate::isTouchUI() {
  engine::GameObject* hovered = uikit::UICamera::hoveredObject.Get();
  if (!hovered) return false;
  if (m_RootName.empty())
    if (const auto& source = RootSource())
      if (engine::GameObject* root = source()) m_RootName = root->name();
  // Bare UI background, the root itself, still reaches the scene.
  return hovered->name() != m_RootName;
}

void SceneTouchDelegate::Update() {
  const Pointer pointer = PrimaryPointer();
  engine::Vector3 p;
  if (!m_IsTouch) {
    if (!pointer.down || isTouchUI()) return;
    m_CurrentMoveFrame = 0;
    if (getTouchScenePos(p)) TouchDown(p);
  } else if (pointer.up) {
    // A release over empty space ends the touch too, with the zero point.
    getTouchScenePos(p);
    TouchUp(p);
  } else if (pointer.held) {
    if (++m_CurrentMoveFrame < kMoveCheckFrames) return;
    m_CurrentMoveFrame = 0;
    // A miss is looked at once more before the move is given up.
    if (!getTouchScenePos(p) && !getTouchScenePos(p)) return;
    if (glm::distance(m_LastMoveEvePos, p) < kMoveDistance) return;
    TouchMove(p);
  }
}

void SceneTouchDelegate::TouchDown(engine::Vector3 p) {
  showTouchPos = p;
  m_LastMoveEvePos = p;
  m_IsTouch = true;
  // A copy: the callback may replace the registered ones while it runs.
  if (engine::LuaFunctionRef fn = m_LuaTouchDown) fn.Call(p);
}

void SceneTouchDelegate::TouchMove(engine::Vector3 p) {
  showTouchPos = p;
  m_LastMoveEvePos = p;
  // A copy: the callback may replace the registered ones while it runs.
  if (engine::LuaFunctionRef fn = m_LuaTouchMove) fn.Call(p);
}

void SceneTouchDelegate::TouchUp(engine::Vector3 p) {
  m_IsTouch = false;
  showTouchPos = p;
  // A copy: the callback may replace the registered ones while it runs.
  if (engine::LuaFunctionRef fn = m_LuaTouchUp) fn.Call(p);
}

}  // namespace Velk
