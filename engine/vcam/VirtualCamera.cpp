/*
 * Computes virtual camera poses and lets a brain show the best one. Enabled cameras enter a shared
 * list; in LateUpdate the brain picks from it, calls UpdateState on the winner only, blends if a
 * switch is under way and moves its own object. UpdateState leaves the camera's object at the
 * unshaken pose and returns the shaken one, so noise never builds up from frame to frame. The
 * camera list, the activation counter and the input hook are shared by the whole process and have
 * no locking.
 */
#include "engine/vcam/VirtualCamera.h"

#include "engine/vcam/VirtualCameraFields.h"

#include <algorithm>
#include <cmath>

#include "engine/core/EnabledList.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"

namespace engine {

KESTRA_REGISTER_TYPE(NoiseProfile, "NoiseProfile", "Object") {}
KESTRA_REGISTER_TYPE(VirtualCameraBase, "VirtualCameraBase", "ScriptBehaviour") {
  type.Field("m_Priority", &VirtualCameraBase::m_Priority);
  type.Field("m_Follow", &VirtualCameraBase::m_Follow);
  type.Field("m_LookAt", &VirtualCameraBase::m_LookAt);
}
KESTRA_REGISTER_TYPE(VirtualCamera, "VirtualCamera", "VirtualCameraBase") {
  type.Field("m_Body", &VirtualCamera::m_Body);
  type.Field("m_Aim", &VirtualCamera::m_Aim);
}
KESTRA_REGISTER_TYPE(FreeLook, "FreeLook", "VirtualCameraBase") { type.Field("m_Orbits", &FreeLook::m_Orbits); }
KESTRA_REGISTER_TYPE(VirtualCameraBrain, "VirtualCameraBrain", "ScriptBehaviour") {
  type.Field("m_DefaultBlend", &VirtualCameraBrain::m_DefaultBlend);
}

namespace {
constexpr float kTwoPi = 6.283185307179586f;

// fGain scales the whole elapsed time but not the phase. An amplitude of 0.1 at frequency 2 with
// gain 1 and phase 0 peaks at t = 0.125, where the sine's argument is a quarter turn.
float SumWaves(const std::vector<NoiseProfile::Wave>& waves, float t, float fGain) {
  float v = 0;
  for (const auto& w : waves) v += w.amplitude * std::sin(kTwoPi * w.frequency * fGain * t + w.phase);
  return v;
}

EnabledList<VirtualCameraBase>& Live() {
  static EnabledList<VirtualCameraBase> live;
  return live;
}
uint64_t& ActivationCounter() {
  static uint64_t n = 0;
  return n;
}

AxisInputHook& Hook() {
  static AxisInputHook hook;
  return hook;
}

Quaternion Aim(Vector3 from, Vector3 to, Quaternion otherwise) {
  const Vector3 d = to - from;
  // The squared length is compared, so targets nearer than 1e-5 units keep the given rotation; so
  // short a vector gives no reliable direction.
  if (glm::dot(d, d) < 1e-10f) return otherwise;
  return math::LookRotation(d);
}

CameraPose WithNoise(CameraPose pose, Vector3 pos, Vector3 euler) {
  // The position offset uses the rotation before it is shaken, so this line must come first.
  // Multiplying the noise on the right turns the camera about its own axes.
  pose.position += pose.rotation * pos;
  pose.rotation = pose.rotation * math::Euler(euler);
  return pose;
}

void PlaceObject(Transform* t, const CameraPose& pose) {
  t->set_position(pose.position);
  t->set_rotation(pose.rotation);
}

// Ease in and out over [0, 1].
float Ease(float t) { return t * t * (3 - 2 * t); }
}  // namespace

void NoiseProfile::Sample(float t, float amplitudeGain, float frequencyGain, Vector3& positionOut,
                           Vector3& eulerOut) const {
  for (int a = 0; a < 3; ++a) {
    positionOut[a] = amplitudeGain * SumWaves(position[a], t, frequencyGain);
    eulerOut[a] = amplitudeGain * SumWaves(orientation[a], t, frequencyGain);
  }
}

// ---- cameras ----

bool VirtualCameraBase::IsLive() const { return !isRig_ && isActiveAndEnabled(); }

const std::vector<VirtualCameraBase*>& VirtualCameraBase::LiveCameras() { return Live().items(); }

void VirtualCameraBase::OnEnable() {
  // A rig never becomes a candidate, and a camera already listed keeps its activation number
  // instead of jumping ahead of its equals.
  if (isRig_ || listed_) return;
  activation_ = ++ActivationCounter();
  Live().Add(this, listed_);
}

void VirtualCameraBase::OnDisable() { Live().Remove(this, listed_); }

void VirtualCameraBase::OnDestroy() { OnDisable(); }

CameraNoise* VirtualCamera::AddNoise() {
  if (!noise_) noise_ = std::make_unique<CameraNoise>();
  return noise_.get();
}

void VirtualCamera::NoiseStep(float dt, Vector3& positionOut, Vector3& eulerOut) {
  positionOut = eulerOut = {0, 0, 0};
  if (!noise_) return;
  // Sampling comes before the clock moves, so the first step reads time 0. The clock runs on
  // without a profile or with a zero gain.
  if (NoiseProfile* profile = noise_->m_NoiseProfile.Get(); profile && noise_->m_AmplitudeGain != 0)
    profile->Sample(noise_->time, noise_->m_AmplitudeGain, noise_->m_FrequencyGain, positionOut, eulerOut);
  noise_->time += dt;
}

CameraPose VirtualCamera::UpdateState(float dt) {
  CameraPose pose{transform()->position(), transform()->rotation()};
  if (Transform* f = m_Follow.Get()) pose.position = f->position() + m_Body.m_FollowOffset;
  // Aiming uses the position just taken from the follow target, so the follow step must come
  // first. A missing target leaves that part of the pose as the object has it.
  if (Transform* l = m_LookAt.Get()) pose.rotation = Aim(pose.position, l->position() + m_Aim.m_TrackedObjectOffset, pose.rotation);
  // The noise moves the lens, not the camera's own place: the next frame starts from the clean pose.
  PlaceObject(transform(), pose);
  Vector3 np, ne;
  NoiseStep(dt, np, ne);
  state_ = WithNoise(pose, np, ne);
  return state_;
}

bool AxisState::Update() {
  m_InputAxisValue = m_InputAxisName.empty() ? 0.0f : VirtualCameraInput::GetInputAxis(m_InputAxisName);
  // The result reports input, not movement: a value already held at its bound still returns true.
  if (m_InputAxisValue == 0) return false;
  const float before = Value;
  Value += m_InputAxisValue * m_Speed;
  const float range = m_MaxValue - m_MinValue;
  // Wrapping by repeated steps of the range never ends for an empty range, nor for a value so large that a
  // step does not change it: such a value is brought near in one step, and one that overflowed stays put.
  if (m_Wrap && range > 0) {
    // With bounds -180 and 180, 170 plus 20 wraps to -170 by one subtraction. A value of 2000 lies
    // more than four ranges above the minimum, so fmod takes it straight to -160.
    if (!std::isfinite(Value))
      Value = before;
    else if (std::fabs(Value - m_MinValue) > 4 * range)
      Value = m_MinValue + std::fmod(Value - m_MinValue, range);
    while (Value > m_MaxValue) Value -= range;
    while (Value < m_MinValue) Value += range;
  } else {
    // A wrapping axis with an empty range also lands here.
    Value = math::Clamp(Value, m_MinValue, m_MaxValue);
  }
  return true;
}

void FreeLook::Awake() {
  static const char* const kNames[3] = {"TopRig", "MiddleRig", "BottomRig"};
  for (int i = 0; i < 3; ++i) {
    GameObject* go = GameObject::Create(kNames[i]);
    // The object is made inactive before the camera is added, so that the rig is not enabled, and
    // listed as live, before isRig_ is set.
    go->SetActive(false);
    go->transform()->SetParent(transform(), false);
    auto* rig = go->AddComponent<VirtualCamera>();
    rig->isRig_ = true;
    rigs_[i] = Ref<VirtualCamera>(rig);
  }
}

CameraPose FreeLook::UpdateState(float dt) {
  // Only heading input holds off recentring; the vertical and zoom axes do not.
  const bool steered = m_XAxis.Update();
  m_YAxis.Update();
  m_ZoomAxis.Update();
  Transform* follow = m_Follow.Get();
  if (follow && m_RecenterToTargetHeading.m_enabled && !steered) {
    // Turn towards the target's heading at half a turn per recentring time.
    float diff = follow->eulerAngles().y - m_XAxis.Value;
    while (diff > 180) diff -= 360;
    while (diff < -180) diff += 360;
    // With a recentring time of 2 and dt of 0.1 the step is 9 degrees, so a difference of 30
    // shrinks to 21. A time of 0 or less closes the whole gap in one frame.
    const float step = m_RecenterToTargetHeading.m_RecenteringTime > 0
                           ? 180 * dt / m_RecenterToTargetHeading.m_RecenteringTime
                           : std::fabs(diff);
    m_XAxis.Value += std::clamp(diff, -step, step);
  }
  // Weights of the rigs (top, middle, bottom) from the vertical axis.
  const float y = math::Clamp01(m_YAxis.Value);
  float w[3] = {0, 0, 0};
  // The weights add up to 1 and blend at most two neighbouring rigs. At y = 0.75 top and middle
  // get 0.5 each, which with the default orbits gives height 3.5 and radius 2.375.
  if (y >= 0.5f) {
    w[0] = (y - 0.5f) * 2;
    w[1] = 1 - w[0];
  } else {
    w[2] = 1 - y * 2;
    w[1] = 1 - w[2];
  }
  float height = 0, radius = 0;
  Vector3 offset{0, 0, 0}, np{0, 0, 0}, ne{0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    height += w[i] * m_Orbits[i].m_Height;
    radius += w[i] * m_Orbits[i].m_Radius;
    if (VirtualCamera* rig = rigs_[i].Get()) {
      offset += w[i] * rig->aim()->m_TrackedObjectOffset;
      Vector3 p, e;
      // Rigs of weight 0 are stepped too, so their noise clocks keep running while they do not
      // contribute.
      rig->NoiseStep(dt, p, e);
      np += w[i] * p;
      ne += w[i] * e;
    }
  }
  // Zooming in stops at the axis; a negative radius would put the camera on the opposite side.
  radius = std::max(0.0f, radius + m_ZoomAxis.Value);
  CameraPose pose{transform()->position(), transform()->rotation()};
  if (follow)
    pose.position = follow->position() + math::AngleAxis(m_XAxis.Value, math::Up()) * Vector3(0, height, -radius);
  // Without a look-at target the camera faces what it follows.
  Transform* look = m_LookAt ? m_LookAt.Get() : follow;
  if (look) pose.rotation = Aim(pose.position, look->position() + offset, pose.rotation);
  PlaceObject(transform(), pose);
  state_ = WithNoise(pose, np, ne);
  return state_;
}

// Setting an empty hook brings back the engine's own axes, since GetInputAxis tests it on each
// call.
void VirtualCameraInput::SetInputAxisHook(AxisInputHook hook) { Hook() = std::move(hook); }

float VirtualCameraInput::GetInputAxis(const std::string& name) {
  const AxisInputHook& hook = Hook();
  return hook ? hook(name) : Input::GetAxis(name);
}

// ---- the brain ----

Camera* VirtualCameraBrain::OutputCamera() const { return gameObject()->GetComponent<Camera>(); }

int VirtualCameraBrain::AddBlendCompleted(BlendHandler h) {
  // Ids start at 1 and are not reused after a removal, so an old id cannot remove a newer handler.
  const int id = nextId_++;
  handlers_.emplace_back(id, std::move(h));
  return id;
}

void VirtualCameraBrain::RemoveBlendCompleted(int id) {
  std::erase_if(handlers_, [id](const auto& e) { return e.first == id; });
}

void VirtualCameraBrain::RaiseBlendCompleted(VirtualCameraBase* outgoing, VirtualCameraBase* incoming) {
  // A copy: a handler may add or remove handlers.
  auto handlers = handlers_;
  // A handler removed by an earlier one is still called in this round, and one added now waits for
  // the next event.
  for (auto& [id, h] : handlers) h(outgoing, incoming);
}

void VirtualCameraBrain::LateUpdate() {
  VirtualCameraBase* best = nullptr;
  for (VirtualCameraBase* c : Live().items())
    if (c->IsLive() && (!best || c->m_Priority > best->m_Priority ||
                        (c->m_Priority == best->m_Priority && c->activationOrder() > best->activationOrder())))
      best = c;
  const float dt = Time::deltaTime();
  // A shown camera that has since been destroyed reads as null, so its successor cuts in without a
  // blend or an event.
  VirtualCameraBase* current = active_.Get();
  if (best != current) {
    if (best && current && m_DefaultBlend > 0) {
      // The start is the brain's own pose, not the old camera's, so a switch in mid-blend carries
      // on from what is on screen without a jump.
      blendStart_ = {transform()->position(), transform()->rotation()};
      blendFrom_ = Ref<VirtualCameraBase>(current);
      blending_ = true;
      blendElapsed_ = 0;
      // The time is copied, so changing m_DefaultBlend affects the next blend only; the test above
      // keeps it over 0 for the division below.
      blendTime_ = m_DefaultBlend;
    } else {
      blending_ = false;
    }
    active_ = Ref<VirtualCameraBase>(best);
    // A cut completes at once.
    if (best && current && m_DefaultBlend <= 0) RaiseBlendCompleted(current, best);
  }
  // With no live camera the brain's object stays where it was.
  if (!best) return;
  CameraPose pose = best->UpdateState(dt);
  if (blending_) {
    blendElapsed_ += dt;
    // A quarter of the way through the blend, the eased t is 0.15625.
    const float t = Ease(math::Clamp01(blendElapsed_ / blendTime_));
    pose.position = glm::mix(blendStart_.position, pose.position, t);
    pose.rotation = glm::slerp(blendStart_.rotation, pose.rotation, t);
    if (blendElapsed_ >= blendTime_) {
      // The blend state is cleared before the event, so handlers see IsBlending() as false and the
      // new camera as active. The outgoing camera is null if it was destroyed during the blend.
      blending_ = false;
      VirtualCameraBase* outgoing = blendFrom_.Get();
      blendFrom_.Reset();
      RaiseBlendCompleted(outgoing, best);
    }
  }
  // Runs after the handlers, so this frame's pose overrides any move they made to the brain's
  // object.
  PlaceObject(transform(), pose);
}

}  // namespace engine
