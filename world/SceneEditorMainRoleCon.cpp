/*
 * Drives a character from an on-screen stick and marks where a mouse click meets the ground. Awake
 * settles the camera and the navigation agent, and Start hooks the stick's listener and finds the
 * animator. The press and drag handlers only move the knob; Update reads the knob's local position
 * each frame and turns it into movement, so the knob's position is the state shared between input
 * and walking. If Awake finds no agent and cannot make one, Start and Update do nothing.
 */
#include "world/SceneEditorMainRoleCon.h"

#include <glm/geometric.hpp>

#include "engine/anim/Animator.h"
#include "engine/core/Application.h"
#include "engine/core/DebugDraw.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/input/Input.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/render/Camera.h"
#include "engine/uikit/UICamera.h"
#include "engine/uikit/UIEventListener.h"
#include "core/Logging.h"
#include "world/SceneDataHolder.h"

namespace {

Kestra::Logger& logger() { return Kestra::LogSystem::GetLogger("SceneEditorMainRoleCon"); }

// Both limits are in the knob's local units: the farthest it may sit from its parent's origin, and
// the offset below which the character stands still.
constexpr float kKnobReach = 100;
constexpr float kDeadZone = 10;

// Where the ray meets the horizontal plane at height y (the ray's origin when it runs parallel to it).
engine::Vector3 AtHeight(const engine::Ray& r, float y) {
  engine::Vector3 d = glm::normalize(r.direction);
  if (std::abs(d.y) < 1e-6f) return r.origin;
  // The factor is the distance along the unit direction: from height 50 with d.y = -0.5, reaching
  // y = 40 takes (40 - 50) / -0.5 = 20 units. It is negative when the plane lies behind the ray.
  return r.origin + d * ((y - r.origin.y) / d.y);
}

}  // namespace

// References already set are kept; the tag searches only fill gaps. An assigned agent that is
// inactive or disabled counts as a gap.
void SceneEditorMainRoleCon::Awake() {
  if (!m_Camera) {
    if (engine::GameObject* cam = engine::GameObject::FindWithTag(Velk::SceneObjRootName(Velk::SceneObjRoot::MainCamera)))
      m_Camera = cam->transform();
  }
  if (!m_MainRole || !m_MainRole->isActiveAndEnabled()) {
    m_MainRole.Reset();
    if (engine::GameObject* role = engine::GameObject::FindWithTag(Velk::SceneObjRootName(Velk::SceneObjRoot::MainRole))) {
      if (auto* agent = role->GetComponentInChildren<engine::NavMeshAgent>()) {
        m_MainRole = agent;
      } else if (auto* anim = role->GetComponentInChildren<engine::Animator>()) {
        // The agent goes on the animator's own object, so the model moves with it. Only an agent
        // made here takes `speed`; one that was found keeps its own.
        auto* made = anim->gameObject()->AddComponent<engine::NavMeshAgent>();
        made->speed = speed;
        m_MainRole = made;
      }
    }
  }
  // Without an agent there is nothing to walk: say so once instead of failing every frame.
  ready_ = static_cast<bool>(m_MainRole);
  if (!ready_) logger().LogError("SceneEditorMainRoleCon: no navigation agent or animator under the main role");
}

void SceneEditorMainRoleCon::Start() {
  if (!ready_) return;
  engine::Application::targetFrameRate = 30;
  if (uikit::UIEventListener* l = m_Listener.Get()) {
    l->onDrag.Set([this](engine::GameObject*, engine::Vector2 delta) { OnDrag(delta); });
    l->onPress.Set([this](engine::GameObject*, bool pressed) { OnPress(pressed); });
  }
  engine::NavMeshAgent* agent = m_MainRole.Get();
  agent->Warp(agent->transform()->position());
  m_mainRoleAnim = agent->GetComponentInChildren<engine::Animator>();
}

// Measures from the screen centre, scaled by the root's x scale: on a 1280 x 720 screen at scale
// 1, a touch at (700, 360) puts the knob at (60, 0). Offsets over the reach keep their direction
// and are shortened, so (300, 400) becomes (60, 80).
void SceneEditorMainRoleCon::PlaceKnob(engine::Vector2 screen) {
  engine::Transform* knob = m_StickShow.Get();
  if (!knob) return;
  const float s = m_Root ? m_Root->localScale().x : 1;
  engine::Vector3 p((screen.x - static_cast<float>(engine::Screen::width()) / 2) * s,
                    (screen.y - static_cast<float>(engine::Screen::height()) / 2) * s, 0);
  if (glm::length(p) > kKnobReach) p = glm::normalize(p) * kKnobReach;
  knob->set_localPosition(p);
}

void SceneEditorMainRoleCon::OnPress(bool pressed) {
  if (pressed) {
    if (uikit::UICamera::currentTouch) PlaceKnob(uikit::UICamera::currentTouch->pos);
  } else if (m_StickShow) {
    // Update measures the knob from local zero, so `m_InitPos` must lie within the dead zone for
    // the character to stop on release.
    m_StickShow->set_localPosition(m_InitPos);
  }
}

void SceneEditorMainRoleCon::OnDrag(engine::Vector2 delta) {
  m_Detal = delta;
  if (uikit::UICamera::currentTouch) PlaceKnob(uikit::UICamera::currentTouch->pos);
}

void SceneEditorMainRoleCon::Update() {
  if (!ready_) return;
  ++framecount;
  engine::NavMeshAgent* agent = m_MainRole.Get();
  engine::Transform* knob = m_StickShow.Get();
  // A missing knob reads as zero, which falls in the dead zone, so the character stands still.
  const engine::Vector3 k = knob ? knob->localPosition() : engine::Vector3(0);
  isMove = false;
  if (agent && glm::length(engine::Vector2(k.x, k.y)) >= kDeadZone) {
    const float yaw = m_Camera ? m_Camera->eulerAngles().y : 0;
    // Knob right becomes x and knob up becomes z, then the camera's yaw turns them: with a
    // quarter-turn yaw, (0, 0, 50) becomes (50, 0, 0).
    engine::Vector3 dir = engine::math::Euler(0, yaw, 0) * engine::Vector3(k.x, 0, k.y);
    // Normalizing makes the pace independent of how far the knob is pushed: speed 10 over a frame
    // of 0.1 s moves 1 unit. The dead zone has already ruled out a zero vector.
    dir = glm::normalize(dir) * speed * engine::Time::deltaTime();
    dir.y = 0;
    agent->Move(dir);
    // A frame with zero delta time gives a zero step, which cannot be normalized into a heading.
    if (glm::length(dir) > 0) agent->transform()->set_rotation(engine::math::LookRotation(glm::normalize(dir)));
    isMove = true;
  }
  if (engine::Animator* anim = m_mainRoleAnim.Get()) anim->SetInteger("state", isMove ? 1 : 0);

  engine::Camera* cam = engine::Camera::main();
  if (engine::Input::GetMouseButtonDown(0) && cam) {
    ray = cam->ScreenPointToRay(engine::Input::mousePosition());
    // The ground height under the pointer is not known yet, so the ray is first cut at `height`,
    // the surface is sampled within 10 units of that point, and the ray is cut again at the
    // sampled height. The result therefore stays under the pointer; with no surface nearby it is
    // the origin.
    const engine::Vector3 guess = AtHeight(ray, height);
    engine::NavMeshHit hit;
    if (engine::NavMesh::SamplePosition(guess, hit, 10, engine::NavMesh::AllAreas))
      touchPos = AtHeight(ray, hit.position.y);
    else
      touchPos = engine::Vector3(0);
  }
  engine::DebugDraw::DrawRay(ray.origin, glm::normalize(ray.direction) * 100.0f, engine::Color::green());
  engine::DebugDraw::DrawLine({touchPos.x, 100, touchPos.z}, {touchPos.x, -100, touchPos.z}, engine::Color::red());
}

KESTRA_REGISTER_TYPE(SceneEditorMainRoleCon, "SceneEditorMainRoleCon", "ScriptBehaviour") {
  type.Field("height", &SceneEditorMainRoleCon::height);
  type.Field("speed", &SceneEditorMainRoleCon::speed);
  type.Field("m_InitPos", &SceneEditorMainRoleCon::m_InitPos);
  type.Field("m_Camera", &SceneEditorMainRoleCon::m_Camera);
  type.Field("m_Listener", &SceneEditorMainRoleCon::m_Listener);
  type.Field("m_StickShow", &SceneEditorMainRoleCon::m_StickShow);
  type.Field("m_Root", &SceneEditorMainRoleCon::m_Root);
  type.Field("m_MainRole", &SceneEditorMainRoleCon::m_MainRole);
}
