#pragma once
// Virtual cameras: a brain on a camera shows the live virtual camera of highest priority and blends to a
// new one over a set time; plain virtual cameras place themselves from a follow target (body) and turn
// towards a look-at target (aim), shaken by an optional noise; a free-look camera orbits its follow target
// on three rigs, steered by input axes read through one global hook.
//
// Each frame, in LateUpdate, the brain picks the live camera of highest priority (among equals the one
// enabled last), computes the pose of the cameras it shows and puts its own object there. A switch starts
// a blend from the pose shown at that moment; when the blend ends (at once for a blend time of 0) the brain
// raises its blend-completed event with the outgoing camera first and the incoming one second.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"  // the inline target setters make references to it
#include "engine/math/Math.h"

namespace engine {

class Camera;

struct CameraPose {
  Vector3 position{0, 0, 0};
  Quaternion rotation = math::Identity();
};

// A noise profile: per axis of position and of rotation, a sum of sine waves (amplitude in units or
// degrees, frequency in cycles per second, phase in radians).
class NoiseProfile : public Object {
 public:
  struct Wave {
    float amplitude = 0;
    float frequency = 1;
    float phase = 0;
  };
  std::vector<Wave> position[3];
  std::vector<Wave> orientation[3];

  // Position offset (camera's local axes) and rotation offset (Euler degrees) at time t.
  void Sample(float t, float amplitudeGain, float frequencyGain, Vector3& positionOut, Vector3& eulerOut) const;
};

// The body of a plain camera: its place is the follow target's position plus the offset (world axes).
struct CameraBody {
  Vector3 m_FollowOffset{0, 0, -10};
};

// The aim of a plain camera: it looks at the look-at target's position plus the offset (world axes).
struct CameraAim {
  Vector3 m_TrackedObjectOffset{0, 0, 0};
};

// Noise on top of the camera's pose, while it has a profile and a non-zero amplitude gain.
struct CameraNoise {
  Ref<NoiseProfile> m_NoiseProfile;
  float m_AmplitudeGain = 1;
  float m_FrequencyGain = 1;
  float time = 0;  // advanced while the camera is shown
};

class VirtualCameraBase : public ScriptBehaviour {
 public:
  int m_Priority = 10;
  Ref<Transform> m_Follow;
  Ref<Transform> m_LookAt;

  const std::string& Name() const { return name(); }
  int Priority() const { return m_Priority; }
  void set_Priority(int p) { m_Priority = p; }
  Transform* Follow() const { return m_Follow.Get(); }
  void set_Follow(Transform* t) { m_Follow = Ref<Transform>(t); }
  Transform* LookAt() const { return m_LookAt.Get(); }
  void set_LookAt(Transform* t) { m_LookAt = Ref<Transform>(t); }

  // Enabled on an active object (and not a free-look rig): a candidate of the brain.
  bool IsLive() const;
  // The pose after dt seconds of being shown (reads input, moves the noise on); also moves the camera's
  // object there.
  virtual CameraPose UpdateState(float /*dt*/) { return state_; }
  // The pose of the last update.
  const CameraPose& State() const { return state_; }

  // The live cameras in the order they were enabled.
  static const std::vector<VirtualCameraBase*>& LiveCameras();
  uint64_t activationOrder() const { return activation_; }

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 protected:
  CameraPose state_;
  bool isRig_ = false;

 private:
  friend class FreeLook;
  uint64_t activation_ = 0;
  bool listed_ = false;
};

class VirtualCamera : public VirtualCameraBase {
 public:
  CameraBody* body() { return &m_Body; }
  CameraAim* aim() { return &m_Aim; }
  // Null until AddNoise.
  CameraNoise* noise() { return noise_.get(); }
  CameraNoise* AddNoise();

  CameraPose UpdateState(float dt) override;
  // The noise offsets for the current time (zero without noise), then its clock moved on by dt.
  void NoiseStep(float dt, Vector3& positionOut, Vector3& eulerOut);

  CameraBody m_Body;
  CameraAim m_Aim;

 private:
  std::unique_ptr<CameraNoise> noise_;
};

// An input axis: a name read through the global hook each frame the camera is shown.
struct AxisState {
  std::string m_InputAxisName;
  float Value = 0;
  float m_Speed = 1;  // value change per unit of input
  float m_MinValue = 0, m_MaxValue = 0;
  bool m_Wrap = false;
  float m_InputAxisValue = 0;  // the last input read
  // Reads the input and moves the value; true when the input was not 0.
  bool Update();
};

class FreeLook : public VirtualCameraBase {
 public:
  struct Orbit {
    float m_Height = 0;
    float m_Radius = 0;
  };
  struct Recenter {
    bool m_enabled = false;
    float m_RecenteringTime = 1;  // seconds for a half turn
  };
  // 0 top, 1 middle, 2 bottom.
  std::array<Orbit, 3> m_Orbits = {{{4.5f, 1.75f}, {2.5f, 3}, {0.4f, 1.3f}}};
  Recenter m_RecenterToTargetHeading;
  // Degrees of heading; wraps in [-180, 180].
  AxisState m_XAxis{"Horizontal", 0, 1, -180, 180, true};
  // 0 bottom, 0.5 middle, 1 top.
  AxisState m_YAxis{"Vertical", 0.5f, 0.01f, 0, 1, false};
  // Added to every orbit's radius; within its bounds.
  AxisState m_ZoomAxis{"Mouse ScrollWheel", 0, 1, -1000, 1000, false};

  // The rigs (0 top, 1 middle, 2 bottom): plain cameras on inactive child objects, made when it wakes. The
  // free-look camera uses their aim's offset and their noise.
  VirtualCamera* GetRig(int i) const { return i >= 0 && i < 3 ? rigs_[i].Get() : nullptr; }

  void Awake() override;
  CameraPose UpdateState(float dt) override;

 private:
  Ref<VirtualCamera> rigs_[3];
};

// The hook the cameras read their input axes through: axis name to value. Initially the engine's input axes.
using AxisInputHook = std::function<float(const std::string&)>;
class VirtualCameraInput {
 public:
  static void SetInputAxisHook(AxisInputHook hook);
  static float GetInputAxis(const std::string& name);
};

class VirtualCameraBrain : public ScriptBehaviour {
 public:
  using BlendHandler = std::function<void(VirtualCameraBase* outgoing, VirtualCameraBase* incoming)>;
  // Seconds of a blend, eased in and out; 0 cuts.
  float m_DefaultBlend = 2;

  VirtualCameraBase* ActiveVirtualCamera() const { return active_.Get(); }
  Camera* OutputCamera() const;
  bool IsBlending() const { return blending_; }

  // The blend-completed event; Add returns the id that Remove takes.
  int AddBlendCompleted(BlendHandler h);
  void RemoveBlendCompleted(int id);
  int blendCompletedCount() const { return static_cast<int>(handlers_.size()); }

  void LateUpdate() override;

 private:
  void RaiseBlendCompleted(VirtualCameraBase* outgoing, VirtualCameraBase* incoming);

  Ref<VirtualCameraBase> active_;
  Ref<VirtualCameraBase> blendFrom_;
  bool blending_ = false;
  CameraPose blendStart_;
  float blendElapsed_ = 0, blendTime_ = 0;
  std::vector<std::pair<int, BlendHandler>> handlers_;
  int nextId_ = 1;
};

}  // namespace engine
