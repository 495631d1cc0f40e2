#pragma once
// Walks a test character through a scene while it is edited: an on-screen stick (a toolkit widget with an
// event listener and a knob) moves the character over the navigation surface relative to the camera's
// heading; a tap shows where the pointer's ray meets the ground, as debug lines.
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/math/Geometry.h"
#include "engine/math/Math.h"

namespace engine {
class Animator;
class NavMeshAgent;
class Transform;
}  // namespace engine
namespace uikit {
class UIEventListener;
}

class SceneEditorMainRoleCon : public engine::ScriptBehaviour {
 public:
  int framecount = 0;
  engine::Ray ray;
  float height = 40;
  engine::Vector3 touchPos{0, 0, 0};
  engine::Vector3 m_StickZero{0, 0, 0};
  engine::Vector2 m_Detal{0, 0};
  engine::Vector3 m_InitPos{0, 0, 0};
  engine::Ref<engine::Transform> m_Camera;
  engine::Ref<uikit::UIEventListener> m_Listener;
  engine::Ref<engine::Transform> m_StickShow;
  engine::Ref<engine::Transform> m_Root;
  engine::Ref<engine::NavMeshAgent> m_MainRole;
  engine::Vector3 m_CamOffset{0, 0, 0};
  engine::Ref<engine::Animator> m_mainRoleAnim;
  bool isMove = false;
  float speed = 10;

  void Awake() override;
  void Start() override;
  void Update() override;

  // The stick's handlers (the listener calls them).
  void OnPress(bool pressed);
  void OnDrag(engine::Vector2 delta);

 private:
  void PlaceKnob(engine::Vector2 screen);
  bool ready_ = false;  // an agent was found or made
};
