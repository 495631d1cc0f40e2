#pragma once
// The game camera set-up of a scene: the brain on the main camera shows the named virtual camera the
// scripts choose; the manager moves the follow and look-at targets to it, edits offsets and orbits, shakes
// the live camera through its noise, reports the brain's completed blends, and routes each finger once,
// when it goes down: to the screen UI, to the free-look camera (drags orbit it, pinches zoom it, a release
// without a drag is a scene touch) or to the scene (the touched point goes to the scripts).
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/SerializableDictionary.h"
#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/lua/LuaValue.h"
#include "engine/math/Math.h"
#include "engine/vcam/VirtualCamera.h"

class CameraManager;

// One finger's state, pooled.
class MouseOrTouch {
 public:
  enum class Phase { Began = 0, Moved = 1, End = 2, None = 3 };
  enum class Kind { Ui = 0, VirtualCamera = 1, SceneTouch = 2, None = 3 };

  static MouseOrTouch* Create(int fingId);
  void Dispose();
  // Frees the pooled records.
  static void Destory();
  static int PoolCount() { return static_cast<int>(pool().size()); }

  int FingID() const { return fingId; }
  engine::Vector2 touchPosition{0, 0};
  engine::Vector2 Delta{0, 0};
  Phase phase = Phase::None;
  Kind Event = Kind::None;
  bool isdispose = false;
  // "FingId = {0} Phase = {1} Event = {2}"
  std::string ToString() const;

 private:
  int fingId = -1;
  static std::vector<MouseOrTouch*>& pool();
};

// The handler of one finger: turns its phases into the scripts' touch callbacks with the touched point.
class TouchEventBase {
 public:
  TouchEventBase(CameraManager* manager, int fingId);
  virtual ~TouchEventBase() = default;

  virtual void destory();
  virtual void update(const std::vector<MouseOrTouch*>& list);
  virtual void OnTouchDown(MouseOrTouch&) {}
  virtual void OnTouchMove(MouseOrTouch&) {}
  virtual void OnTouchUp(MouseOrTouch&) {}

  // The scene point under the screen point (the zero vector when nothing is hit or there is no scene).
  engine::Vector3 getTouchScenePos(engine::Vector3 screenPoint);
  // Replaces the shared callbacks; each takes the touched point.
  static void RegisterLuaEvent(engine::LuaFunctionRef up, engine::LuaFunctionRef down, engine::LuaFunctionRef move);
  int getFingId() const { return fingId; }
  bool IsTouch() const { return m_isTouch; }
  void set_IsTouch(bool v) { m_isTouch = v; }
  // A pooled handler taken for another finger.
  void Reuse(CameraManager* manager, int finger);
  engine::Vector3 TouchPos() const { return touchPos; }

  static constexpr int kMoveFrames = 8;
  static constexpr float kRayLength = 300;

 protected:
  static bool IsSet(const engine::LuaFunctionRef& f) { return static_cast<bool>(f); }
  static bool IsZero(engine::Vector3 v);
  // The touch-down and touch-move steps the scene and camera handlers share.
  void SceneDown();
  void SceneMove(MouseOrTouch& record);

  int touchLayerMask = 0;
  static inline engine::LuaFunctionRef m_LuaTouchUp, m_LuaTouchDown, m_LuaTouchMove;
  CameraManager* cameraManger = nullptr;
  const std::vector<MouseOrTouch*>* touchs = nullptr;
  int fingId = -1;
  bool m_isTouch = false;
  int m_CurrentMoveFrame = 0;
  engine::Vector3 touchPos{0, 0, 0};
};

class TouchUI final : public TouchEventBase {
 public:
  using TouchEventBase::TouchEventBase;
  static TouchUI* Create(CameraManager* manager, int fingId);
  static void Destory();
  static int CacheCount() { return static_cast<int>(cache().size()); }
  void destory() override;

 private:
  static std::vector<TouchUI*>& cache();
};

class TouchSceneCamera final : public TouchEventBase {
 public:
  using TouchEventBase::TouchEventBase;
  static TouchSceneCamera* Create(CameraManager* manager, int fingId);
  static void Destory();
  static int CacheCount() { return static_cast<int>(cache().size()); }
  static const std::vector<TouchSceneCamera*>& LiveList() { return ts_list(); }
  void destory() override;
  void OnTouchDown(MouseOrTouch& r) override;
  void OnTouchMove(MouseOrTouch& r) override;
  void OnTouchUp(MouseOrTouch& r) override;

 private:
  static std::vector<TouchSceneCamera*>& cache();
  static std::vector<TouchSceneCamera*>& ts_list();
};

class TouchVirtualCamera final : public TouchEventBase {
 public:
  struct VirtualCameraInputParam {
    float minRadius = 0;
    float maxRadius = 0;
    float rotation_X = 0;
    float rotation_Y = 0;
    float scroll_speed = 0;
    float max_height = 0;
    float height_off = 0;
  };
  using TouchEventBase::TouchEventBase;
  static TouchVirtualCamera* Create(CameraManager* manager, int fingId);
  static void Destory();
  static int CacheCount() { return static_cast<int>(cache().size()); }
  static const std::vector<TouchVirtualCamera*>& LiveList() { return cm_list(); }
  void destory() override;
  void OnTouchDown(MouseOrTouch& r) override;
  void OnTouchMove(MouseOrTouch& r) override;
  void OnTouchUp(MouseOrTouch& r) override;
  bool GetDragFlag() const { return is_drag; }

  static inline float oldDistance = 0;
  static inline float m_DragJusting = 1.0f;

 private:
  bool is_drag = false;
  static std::vector<TouchVirtualCamera*>& cache();
  static std::vector<TouchVirtualCamera*>& cm_list();
};

class CameraGroupSerializableDic
    : public Kestra::SerializableDictionary<std::string, engine::Ref<engine::VirtualCameraBase>> {};

class CameraManager : public engine::ScriptBehaviour {
 public:
  enum class VirtualCameraType { FreeLookCamera = 0, FixedCamera = 1 };
  using MouseOrTouchPhase = MouseOrTouch::Phase;
  using EventTouch = MouseOrTouch::Kind;
  struct MouseOrTouchParam {
    int fingId = -1;
    MouseOrTouchPhase phase = MouseOrTouchPhase::Began;
    engine::Vector2 position{0, 0};
  };
  using MouseOrTouchEvent = std::function<bool(int)>;
  using CutHandler = engine::VirtualCameraBrain::BlendHandler;

  float leftShakeTime = -1;
  float shakeIntensity = 0;
  float shakeTimes = 0;
  float shakeAmplitude = 0;
  std::vector<int> mTouchIDs;
  std::vector<MouseOrTouch*> activeTouches;
  // Finger id to handler; a flat list so that fingers coming and going allocate nothing.
  std::vector<std::pair<int, TouchEventBase*>> eventDic;
  void (CameraManager::*cameraDel)() = nullptr;
  engine::Ref<engine::Transform> follow;
  engine::Ref<engine::Transform> lookAt;
  float m_DragJusting = 1.0f;
  engine::Ref<engine::NoiseProfile> m_NoiseProfile;
  TouchVirtualCamera::VirtualCameraInputParam camera3DParam;
  CameraGroupSerializableDic m_CameraGroup;
  // The scripts' cut handlers with the ids of their brain handlers, so that a script can remove one by its
  // function.
  std::vector<std::pair<engine::LuaFunctionRef, int>> luaCutHandlers;

  CameraManager();
  engine::VirtualCameraBrain* cameraBrain() const { return cameraBrain_.Get(); }
  void set_cameraBrain(engine::VirtualCameraBrain* b) { cameraBrain_ = engine::Ref<engine::VirtualCameraBrain>(b); }

  void SetCameraMode(const std::string& type);
  void SetCameraFollow(engine::GameObject* followObj, engine::GameObject* lookAtObj);
  void SetBodyOffset(const std::string& type, engine::Vector3 offset);
  engine::Vector3 GetBodyOffset(const std::string& type);
  void SetAnimOffset(const std::string& type, engine::Vector3 offset);
  engine::Vector3 GetAnimOffset(const std::string& type);
  void SetTrackedObjectOffset(engine::Vector3 top, engine::Vector3 middle, engine::Vector3 bottom);
  void SetTrackObjectHeight(float top, float middle, float bottom);
  engine::Vector3 GetRigObjectOffset(int rig);
  float GetRigTrackHeight(int rig);
  bool TargetHeading();
  void set_TargetHeading(bool v);
  void PullCameraFar(float radius);
  void Shake(float time, float amplitude, float intensity, float times);
  void SetShakeNoise(float amplitude, float frequency);
  void ClearShakeNoise(engine::VirtualCameraBase* camera);
  // Adds a handler of the brain's blend-completed event and returns the id that RemoveCutEvent takes (0 when
  // there is no brain).
  int AddCutEvent(CutHandler handler);
  void RemoveCutEvent(int id);
  engine::FreeLook* Free3DCamera();
  engine::VirtualCamera* FixedCamera();
  static std::string getVirtualCameraName(int value);

  // The touch pipeline.
  void Camera2DFunc();
  void Camera3DFunc();
  MouseOrTouch* GetTouch(int fingId);
  static MouseOrTouchPhase GetmouseTouchPhase(int enginePhase);
  TouchEventBase* CloneTouchBase(MouseOrTouch& record);
  void CheckActTouchs();
  float GetInputAxis(const std::string& name);
  MouseOrTouchParam GetMouseOrTouchParam(int fingId, const MouseOrTouchEvent& down, const MouseOrTouchEvent& held,
                                         const MouseOrTouchEvent& up);
  TouchEventBase* HandlerOf(int fingId) const;

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  engine::Routine StopShake(float time, float amplitude, float intensity, int generation);
  void DropAllTouches();
  void SetHandler(int fingId, TouchEventBase* h);
  void RemoveHandler(int fingId);
  // The camera under the group key, when it is of type T.
  template <class T>
  T* GroupCamera(const std::string& key);
  engine::VirtualCamera* PlainOf(const std::string& type);

  engine::Ref<engine::VirtualCameraBrain> cameraBrain_;
  engine::Ref<engine::FreeLook> free3DCamera_;
  engine::Ref<engine::VirtualCamera> fixedCamera_;
  engine::Coroutine shakeRoutine_;
  int shakeGeneration_ = 0;
};
