/*
 * Drives a scene's named virtual cameras and turns finger input into camera axes and script
 * callbacks. Update copies the engine's touches into pooled records, then runs the function that
 * SetCameraMode left in cameraDel, which gives a finger that has just gone down a handler, updates
 * the handlers and retires the ended fingers. mTouchIDs and activeTouches run in parallel by index
 * and eventDic maps the same ids to handlers, so the three must change together. Orbit and zoom
 * bypass the handlers' callbacks: the input hook set in Awake asks GetInputAxis, which reads the
 * records directly. Pools, live lists, script callbacks and the pinch distance are static, hence
 * shared between managers.
 */
#include "presentation/CameraManager.h"

#include <algorithm>
#include <array>

#include "core/AppSettings.h"
#include "core/Scheduler.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/uikit/UICamera.h"
#include "engine/vcam/VirtualCameraFields.h"
#include "world/SceneDataHolder.h"
#include "world/SceneTouchDelegate.h"

namespace {
// Pairs each tuning float with its name. The FieldTraits below take this function as their member
// list, so a float added to the struct must be added here too, and the array size raised with it.
std::array<engine::vcam_fields::Member<float>, 7> InputParamMembers(TouchVirtualCamera::VirtualCameraInputParam& p) {
  return {{{"minRadius", &p.minRadius}, {"maxRadius", &p.maxRadius}, {"rotation_X", &p.rotation_X},
           {"rotation_Y", &p.rotation_Y}, {"scroll_speed", &p.scroll_speed}, {"max_height", &p.max_height},
           {"height_off", &p.height_off}}};
}
}  // namespace

template <>
struct engine::FieldTraits<TouchVirtualCamera::VirtualCameraInputParam>
    : vcam_fields::MemberRecordTraits<TouchVirtualCamera::VirtualCameraInputParam, float, &InputParamMembers> {};

KESTRA_REGISTER_TYPE(CameraManager, "CameraManager", "ScriptBehaviour") {
  type.Field("m_DragJusting", &CameraManager::m_DragJusting);
  type.Field("camera3DParam", &CameraManager::camera3DParam);
  type.Field("m_CameraGroup", &CameraManager::m_CameraGroup);
  type.Field("m_NoiseProfile", &CameraManager::m_NoiseProfile);
  type.Methods({"SetCameraMode", "SetCameraFollow", "SetBodyOffset", "GetBodyOffset", "SetAnimOffset", "GetAnimOffset",
                "SetTrackedObjectOffset", "SetTrackObjectHeight", "GetRigObjectOffset", "GetRigTrackHeight",
                "PullCameraFar", "Shake", "SetShakeNoise", "ClearShakeNoise"});
}

namespace {
// Indexed by the enumerator's number, so the names must stay in the order of MouseOrTouch::Phase;
// KindName depends on Kind in the same way.
const char* PhaseName(MouseOrTouch::Phase p) {
  static const char* const names[] = {"Began", "Moved", "End", "None"};
  return names[static_cast<int>(p)];
}
const char* KindName(MouseOrTouch::Kind k) {
  static const char* const names[] = {"Ui", "VirtualCamera", "SceneTouch", "None"};
  return names[static_cast<int>(k)];
}

// Takes the most recently freed object of a pool, or null.
template <class T>
T* TakeLast(std::vector<T*>& pool) {
  if (pool.empty()) return nullptr;
  T* t = pool.back();
  pool.pop_back();
  return t;
}
// The most recently freed handler of a pool for the finger, or a new one.
template <class T>
T* TakeOrMake(std::vector<T*>& pool, CameraManager* manager, int finger) {
  T* h = TakeLast(pool);
  if (!h) return new T(manager, finger);
  h->Reuse(manager, finger);
  return h;
}
// Deletes only what lies in the pool. An object still in use is not in it and stays alive, which
// is why OnDestroy returns the live ones first.
template <class T>
void FreeAll(std::vector<T*>& pool) {
  for (T* t : pool) delete t;
  pool.clear();
  pool.shrink_to_fit();
}
template <class T>
void Unlist(std::vector<T*>& list, T* t) {
  if (auto it = std::find(list.begin(), list.end(), t); it != list.end()) list.erase(it);
}

// The scene's collider and role layers, by the numbers the layer table gives them (a scene without layer
// names still gets them).
int SceneTouchMask() { return (1 << Layers::ColliderScene) | (1 << Layers::ColliderRole) | (1 << Layers::QualityRole); }
}  // namespace

// ---- records ----

std::vector<MouseOrTouch*>& MouseOrTouch::pool() {
  static std::vector<MouseOrTouch*> p;
  return p;
}

// A reused record still holds its former touchPosition and Delta. Update overwrites both, and
// gives a finger in phase Began a Delta of zero instead of the distance from the old position.
MouseOrTouch* MouseOrTouch::Create(int fingId) {
  MouseOrTouch* r = TakeLast(pool());
  if (!r) r = new MouseOrTouch();
  r->isdispose = false;
  r->fingId = fingId;
  return r;
}

// Call it once per Create: the record is listed without a check, so a second call would put it in
// the pool twice. Event goes back to None so that the next finger starts unrouted.
void MouseOrTouch::Dispose() {
  phase = Phase::None;
  Event = Kind::None;
  isdispose = true;
  pool().push_back(this);
}

void MouseOrTouch::Destory() { FreeAll(pool()); }

std::string MouseOrTouch::ToString() const {
  return "FingId = " + std::to_string(fingId) + " Phase = " + PhaseName(phase) + " Event = " + KindName(Event);
}

// ---- handlers ----

TouchEventBase::TouchEventBase(CameraManager* manager, int finger)
    : touchLayerMask(SceneTouchMask()), cameraManger(manager), fingId(finger) {}

// Sets only the manager and the finger. The touch flag and point were cleared by destory, the move
// counter restarts at Began, and the layer mask is the same for all handlers.
void TouchEventBase::Reuse(CameraManager* manager, int finger) {
  cameraManger = manager;
  fingId = finger;
}

bool TouchEventBase::IsZero(engine::Vector3 v) { return engine::math::Approximately(v, engine::Vector3(0, 0, 0)); }

void TouchEventBase::RegisterLuaEvent(engine::LuaFunctionRef up, engine::LuaFunctionRef down,
                                      engine::LuaFunctionRef move) {
  m_LuaTouchUp = std::move(up);
  m_LuaTouchDown = std::move(down);
  m_LuaTouchMove = std::move(move);
}

// The derived versions call this before they put themselves in their pool. The id -1 matches no
// record, since GetTouch refuses negative ids.
void TouchEventBase::destory() {
  m_isTouch = false;
  fingId = -1;
  touchPos = {0, 0, 0};
}

// The zero vector stands for "no point" throughout the handlers, so a hit exactly at the origin
// counts as a miss. A hit also stores the object in the touch delegate; a miss leaves the previous
// object there.
engine::Vector3 TouchEventBase::getTouchScenePos(engine::Vector3 screenPoint) {
  if (!Velk::SceneDataHolder::singleton() || !cameraManger) return {0, 0, 0};
  engine::VirtualCameraBrain* brain = cameraManger->cameraBrain();
  engine::Camera* camera = brain ? brain->OutputCamera() : nullptr;
  if (!camera) return {0, 0, 0};
  engine::RaycastHit hit;
  if (!engine::Physics::Raycast(camera->ScreenPointToRay(screenPoint), hit, kRayLength, touchLayerMask))
    return {0, 0, 0};
  Velk::SceneTouchDelegate::Singleton().touchedObject = engine::Ref<engine::GameObject>(hit.gameObject());
  return hit.point;
}

// The list holds the records of all fingers, and the handler acts only on its own. A finger that
// went down on the UI casts no rays and gets no down or move step, only OnTouchUp.
void TouchEventBase::update(const std::vector<MouseOrTouch*>& list) {
  touchs = &list;
  for (MouseOrTouch* r : list) {
    if (r->FingID() != fingId) continue;
    const bool ui = r->Event == MouseOrTouch::Kind::Ui;
    const engine::Vector3 p{r->touchPosition.x, r->touchPosition.y, 0};
    switch (r->phase) {
      case MouseOrTouch::Phase::Began:
        if (ui) break;
        touchPos = getTouchScenePos(p);
        OnTouchDown(*r);
        m_CurrentMoveFrame = 0;
        break;
      case MouseOrTouch::Phase::Moved:
        if (ui) break;
        // Only each eighth Moved update casts a ray and reaches OnTouchMove; the seven before it
        // just count. A resting finger counts as well, because Stationary is mapped to Moved.
        if (++m_CurrentMoveFrame >= kMoveFrames) {
          m_CurrentMoveFrame = 0;
          touchPos = getTouchScenePos(p);
          OnTouchMove(*r);
        }
        break;
      case MouseOrTouch::Phase::End:
        // The point is missing here when the last ray hit nothing, or when Camera3DFunc has just
        // put a fresh scene handler in place of a camera handler. The release position then
        // supplies it.
        if (IsZero(touchPos) && !ui) touchPos = getTouchScenePos(p);
        OnTouchUp(*r);
        break;
      case MouseOrTouch::Phase::None:
        break;
    }
  }
}

// m_isTouch is set only when a down callback exists and the ray hit something. SceneMove and the
// scene handler's OnTouchUp test it, so a touch that began on nothing stays silent to its end.
void TouchEventBase::SceneDown() {
  if (!IsSet(m_LuaTouchDown) || IsZero(touchPos)) return;
  m_isTouch = true;
  // A copy: the callback may replace the registered ones while it runs.
  engine::LuaFunctionRef fn = m_LuaTouchDown;
  fn.Call(touchPos);
}

void TouchEventBase::SceneMove(MouseOrTouch& record) {
  if (!m_isTouch || !IsSet(m_LuaTouchMove) || IsZero(touchPos)) return;
  engine::LuaFunctionRef fn = m_LuaTouchMove;
  fn.Call(getTouchScenePos({record.touchPosition.x, record.touchPosition.y, 0}));
}

std::vector<TouchUI*>& TouchUI::cache() {
  static std::vector<TouchUI*> c;
  return c;
}
TouchUI* TouchUI::Create(CameraManager* manager, int finger) { return TakeOrMake(cache(), manager, finger); }
void TouchUI::Destory() { FreeAll(cache()); }
void TouchUI::destory() {
  TouchEventBase::destory();
  cache().push_back(this);
}

std::vector<TouchSceneCamera*>& TouchSceneCamera::cache() {
  static std::vector<TouchSceneCamera*> c;
  return c;
}
std::vector<TouchSceneCamera*>& TouchSceneCamera::ts_list() {
  static std::vector<TouchSceneCamera*> c;
  return c;
}
TouchSceneCamera* TouchSceneCamera::Create(CameraManager* manager, int finger) {
  TouchSceneCamera* h = TakeOrMake(cache(), manager, finger);
  ts_list().push_back(h);
  return h;
}
void TouchSceneCamera::Destory() { FreeAll(cache()); }
void TouchSceneCamera::destory() {
  TouchEventBase::destory();
  Unlist(ts_list(), this);
  cache().push_back(this);
}
void TouchSceneCamera::OnTouchDown(MouseOrTouch&) { SceneDown(); }
void TouchSceneCamera::OnTouchMove(MouseOrTouch& r) { SceneMove(r); }
// This handler is still in ts_list here, because handlers leave it in destory, after the updates.
// A size of 1 therefore means the last scene finger: with two down, the first release is silent
// and the second one calls back, and two releases in the same frame are both silent.
void TouchSceneCamera::OnTouchUp(MouseOrTouch&) {
  if (!m_isTouch || !IsSet(m_LuaTouchUp) || ts_list().size() != 1 || IsZero(touchPos)) return;
  engine::LuaFunctionRef fn = m_LuaTouchUp;
  fn.Call(touchPos);
}

std::vector<TouchVirtualCamera*>& TouchVirtualCamera::cache() {
  static std::vector<TouchVirtualCamera*> c;
  return c;
}
std::vector<TouchVirtualCamera*>& TouchVirtualCamera::cm_list() {
  static std::vector<TouchVirtualCamera*> c;
  return c;
}
// is_drag must be cleared here, since neither Reuse nor destory touches it. A pooled handler would
// otherwise bring the previous finger's drag along, and its release would never become a scene
// touch.
TouchVirtualCamera* TouchVirtualCamera::Create(CameraManager* manager, int finger) {
  TouchVirtualCamera* h = TakeOrMake(cache(), manager, finger);
  h->m_isTouch = false;
  h->is_drag = false;
  cm_list().push_back(h);
  return h;
}
void TouchVirtualCamera::Destory() { FreeAll(cache()); }
void TouchVirtualCamera::destory() {
  TouchEventBase::destory();
  Unlist(cm_list(), this);
  // Pinch fingers released without a drag become scene touches and never see OnTouchUp: the last camera
  // finger gone forgets the pinch all the same, so that the next pinch starts from 0.
  if (cm_list().empty()) oldDistance = 0;
  cache().push_back(this);
}
void TouchVirtualCamera::OnTouchDown(MouseOrTouch&) { SceneDown(); }
void TouchVirtualCamera::OnTouchMove(MouseOrTouch& r) {
  // Compares the squared length of one frame's Delta, not the whole path, with m_DragJusting. With
  // the default 1.0, a Delta of (0.6, 0.9) gives 0.36 + 0.81 = 1.17 and marks a drag. Once set,
  // the flag holds until the handler is reused. As this runs on each eighth Moved update, a finger
  // released sooner is never a drag.
  if (!is_drag) is_drag = m_DragJusting < glm::dot(r.Delta, r.Delta);
  SceneMove(r);
}
void TouchVirtualCamera::OnTouchUp(MouseOrTouch&) {
  if (cm_list().size() == 1) oldDistance = 0;
}

// ---- the manager ----

CameraManager::CameraManager() {
  // Room for ten fingers, so that fingers coming and going do not allocate.
  mTouchIDs.reserve(10);
  activeTouches.reserve(10);
  eventDic.reserve(10);
}

void CameraManager::Awake() {
  if (engine::Camera* main = engine::Camera::main())
    cameraBrain_ = engine::Ref<engine::VirtualCameraBrain>(main->GetComponent<engine::VirtualCameraBrain>());
  // The handlers read the static copy, so a later change of the manager's own field does not reach
  // them.
  TouchVirtualCamera::m_DragJusting = m_DragJusting;
  // OnDestroy leaves the hook installed, so it can be called after the manager is gone. It holds a
  // Ref instead of this and answers 0 when the Ref no longer resolves.
  engine::Ref<CameraManager> self(this);
  engine::VirtualCameraInput::SetInputAxisHook([self](const std::string& name) {
    CameraManager* m = self.Get();
    return m ? m->GetInputAxis(name) : 0.0f;
  });
}

void CameraManager::OnDestroy() {
  Kestra::Scheduler::StopRunCoroutine(shakeRoutine_);
  // The live fingers go back to their pools first, so that emptying the pools frees every one.
  DropAllTouches();
  MouseOrTouch::Destory();
  TouchUI::Destory();
  TouchVirtualCamera::Destory();
  TouchSceneCamera::Destory();
}

template <class T>
T* CameraManager::GroupCamera(const std::string& key) {
  auto it = m_CameraGroup.find(key);
  return it == m_CameraGroup.end() ? nullptr : dynamic_cast<T*>(it->second.Get());
}

// Looks in the group again as long as nothing was found, so a camera added later is still picked
// up. Once cached, a different camera under the same key goes unnoticed while the old one exists.
// FixedCamera works the same way.
engine::FreeLook* CameraManager::Free3DCamera() {
  if (!free3DCamera_) free3DCamera_ = engine::Ref<engine::FreeLook>(GroupCamera<engine::FreeLook>("FreeLookCamera"));
  return free3DCamera_.Get();
}

engine::VirtualCamera* CameraManager::FixedCamera() {
  if (!fixedCamera_) fixedCamera_ = engine::Ref<engine::VirtualCamera>(GroupCamera<engine::VirtualCamera>("FixedCamera"));
  return fixedCamera_.Get();
}

// The numbers are those of VirtualCameraType. Any other value becomes its decimal text, so 7 gives
// "7".
std::string CameraManager::getVirtualCameraName(int value) {
  switch (value) {
    case 0: return "FreeLookCamera";
    case 1: return "FixedCamera";
    default: return std::to_string(value);
  }
}

void CameraManager::SetCameraMode(const std::string& type) {
  engine::VirtualCameraBase* current = cameraBrain_ ? cameraBrain_->ActiveVirtualCamera() : nullptr;
  auto it = m_CameraGroup.find(type);
  engine::VirtualCameraBase* target = it == m_CameraGroup.end() ? nullptr : it->second.Get();
  if (target && current && target != current) {
    const int c = current->m_Priority, t = target->m_Priority;
    // Leaves the target with the higher priority of the two. Equal values 10 and 10 become 11 for
    // the target and 10 for the current camera; 12 (current) and 10 (target) are swapped. If the
    // target is already higher, nothing changes.
    if (c >= t) {
      target->m_Priority = c == t ? c + 1 : c;
      current->m_Priority = t;
    }
    current->set_LookAt(nullptr);
    current->set_Follow(nullptr);
  }
  if (target) {
    target->m_LookAt = lookAt;
    target->m_Follow = follow;
    // A running shake switches its noise off on whichever camera is active at that time, so noise
    // left on the outgoing camera would stay there. Both cameras start without it.
    ClearShakeNoise(current);
    ClearShakeNoise(target);
  }
  engine::FreeLook* fl = Free3DCamera();
  engine::VirtualCamera* fixed = FixedCamera();
  // The touch function is chosen by the name of the camera's game object, whereas the target above
  // is found by its group key; the two must agree for a mode to work fully. Changing between the
  // two known modes keeps the live fingers and their handlers. Any other type drops them and makes
  // Update idle.
  if (fl && type == fl->gameObject()->name()) {
    cameraDel = &CameraManager::Camera3DFunc;
  } else if (fixed && type == fixed->gameObject()->name()) {
    cameraDel = &CameraManager::Camera2DFunc;
  } else {
    DropAllTouches();
    cameraDel = nullptr;
  }
}

// The targets are kept as well as applied, because SetCameraMode hands them to the next camera and
// clears them on the one it leaves.
void CameraManager::SetCameraFollow(engine::GameObject* followObj, engine::GameObject* lookAtObj) {
  follow = engine::Ref<engine::Transform>(engine::TransformOf(followObj));
  lookAt = engine::Ref<engine::Transform>(engine::TransformOf(lookAtObj));
  if (engine::VirtualCameraBase* active = cameraBrain_ ? cameraBrain_->ActiveVirtualCamera() : nullptr) {
    active->m_Follow = follow;
    active->m_LookAt = lookAt;
  }
}

// Null for a missing key and for a camera of another type. The offset setters then do nothing and
// the getters return the zero vector.
engine::VirtualCamera* CameraManager::PlainOf(const std::string& type) { return GroupCamera<engine::VirtualCamera>(type); }

void CameraManager::SetBodyOffset(const std::string& type, engine::Vector3 offset) {
  if (engine::VirtualCamera* c = PlainOf(type)) c->body()->m_FollowOffset = offset;
}
engine::Vector3 CameraManager::GetBodyOffset(const std::string& type) {
  engine::VirtualCamera* c = PlainOf(type);
  return c ? c->body()->m_FollowOffset : engine::Vector3(0, 0, 0);
}
void CameraManager::SetAnimOffset(const std::string& type, engine::Vector3 offset) {
  if (engine::VirtualCamera* c = PlainOf(type)) c->aim()->m_TrackedObjectOffset = offset;
}
engine::Vector3 CameraManager::GetAnimOffset(const std::string& type) {
  engine::VirtualCamera* c = PlainOf(type);
  return c ? c->aim()->m_TrackedObjectOffset : engine::Vector3(0, 0, 0);
}

void CameraManager::SetTrackedObjectOffset(engine::Vector3 top, engine::Vector3 middle, engine::Vector3 bottom) {
  engine::FreeLook* fl = Free3DCamera();
  if (!fl) return;
  const engine::Vector3 v[3] = {top, middle, bottom};
  for (int i = 0; i < 3; ++i)
    if (engine::VirtualCamera* rig = fl->GetRig(i)) rig->aim()->m_TrackedObjectOffset = v[i];
}

// Once PullCameraFar has stored max_height, its next change of radius computes the top height from
// that value and overwrites the one set here.
void CameraManager::SetTrackObjectHeight(float top, float middle, float bottom) {
  engine::FreeLook* fl = Free3DCamera();
  if (!fl) return;
  fl->m_Orbits[0].m_Height = top;
  fl->m_Orbits[1].m_Height = middle;
  fl->m_Orbits[2].m_Height = bottom;
}

engine::Vector3 CameraManager::GetRigObjectOffset(int rig) {
  engine::FreeLook* fl = Free3DCamera();
  engine::VirtualCamera* r = fl ? fl->GetRig(rig) : nullptr;
  return r ? r->aim()->m_TrackedObjectOffset : engine::Vector3(0, 0, 0);
}

// The range test guards the direct index into m_Orbits. GetRigObjectOffset instead leaves the
// index to GetRig and tests the pointer it returns.
float CameraManager::GetRigTrackHeight(int rig) {
  engine::FreeLook* fl = Free3DCamera();
  return fl && rig >= 0 && rig < 3 ? fl->m_Orbits[rig].m_Height : 0.0f;
}

bool CameraManager::TargetHeading() {
  engine::FreeLook* fl = Free3DCamera();
  return fl && fl->m_RecenterToTargetHeading.m_enabled;
}
void CameraManager::set_TargetHeading(bool v) {
  if (engine::FreeLook* fl = Free3DCamera()) fl->m_RecenterToTargetHeading.m_enabled = v;
}

void CameraManager::PullCameraFar(float radius) {
  engine::FreeLook* fl = Free3DCamera();
  if (!fl) return;
  auto& o = fl->m_Orbits;
  auto& p = camera3DParam;
  // Taken once, while max_height is still 0. Later calls start from this first height and not from
  // one already lowered, so repeated pulls do not add up. Heights of 10 and 5 give max_height 10
  // and height_off (10 - 5) * 0.8 = 4.
  if (p.max_height == 0) {
    p.max_height = o[0].m_Height;
    p.height_off = (o[0].m_Height - o[1].m_Height) * 0.8f;
  }
  if (o[1].m_Radius == radius) return;
  // Read before the top radius is overwritten, because the bottom radius is scaled by new over
  // old. With an old top of 8, a bottom of 4 and a new radius of 4, the bottom becomes 4 / 8 * 4 =
  // 2.
  const float r0 = o[0].m_Radius;
  // The top orbit sinks as the radius shrinks. At maxRadius it is at max_height and at minRadius
  // it is height_off lower. With limits 2 and 6, max_height 10 and height_off 4, a radius of 4
  // gives 10 - (1 - 0.5) * 4 = 8.
  o[0].m_Height = p.max_height - (1 - (radius - p.minRadius) / (p.maxRadius - p.minRadius)) * p.height_off;
  o[0].m_Radius = radius;
  o[1].m_Radius = radius;
  o[2].m_Radius = radius / r0 * o[2].m_Radius;
}

// times counts the repeats after the first period, and intensity is passed on as the noise
// frequency. The raised generation number makes a StopShake from an earlier shake quit even if it
// still wakes up.
void CameraManager::Shake(float time, float amplitude, float intensity, float times) {
  leftShakeTime = time;
  shakeAmplitude = amplitude;
  shakeIntensity = intensity;
  shakeTimes = times;
  SetShakeNoise(amplitude, intensity);
  // A new shake replaces the running one: the first one's stop step must not end the second early.
  Kestra::Scheduler::StopRunCoroutine(shakeRoutine_);
  shakeRoutine_ = Kestra::Scheduler::RunCoroutine(StopShake(time, amplitude, intensity, ++shakeGeneration_));
}

engine::Routine CameraManager::StopShake(float time, float amplitude, float intensity, int generation) {
  // The manager may be gone when the wait ends, so after it everything goes through the Ref and
  // not through this.
  engine::Ref<CameraManager> self(this);
  co_await engine::WaitForSeconds{time};
  CameraManager* m = self.Get();
  if (!m || m->shakeGeneration_ != generation) co_return;
  // Tests the count from before the decrement. With times = 2, the wake-ups see 2, 1 and 0: the
  // first two start another period and the third leaves the noise off, so the shake lasts three
  // periods. Each repeat keeps the same generation and is thus still the current shake.
  const float n = m->shakeTimes;
  m->shakeTimes -= 1;
  m->SetShakeNoise(0, 1);
  if (n > 0) {
    m->SetShakeNoise(amplitude, intensity);
    m->shakeRoutine_ = Kestra::Scheduler::RunCoroutine(m->StopShake(time, amplitude, intensity, generation));
  }
}

namespace {
// The camera must not be null; both callers check that first. Virtual cameras without a noise
// stage are skipped.
void ForEachNoise(engine::VirtualCameraBase* camera, const std::function<void(engine::CameraNoise&)>& f) {
  for (engine::VirtualCamera* vc : camera->gameObject()->GetComponentsInChildren<engine::VirtualCamera>(true))
    if (engine::CameraNoise* n = vc->noise()) f(*n);
}
}  // namespace

void CameraManager::SetShakeNoise(float amplitude, float frequency) {
  engine::VirtualCameraBase* active = cameraBrain_ ? cameraBrain_->ActiveVirtualCamera() : nullptr;
  if (!active) return;
  ForEachNoise(active, [&](engine::CameraNoise& n) {
    // An amplitude of 0 means off: the profile is removed, the gains keep their old values and
    // frequency is ignored. StopShake ends a period this way.
    if (amplitude != 0) {
      n.m_NoiseProfile = m_NoiseProfile;
      n.m_AmplitudeGain = amplitude;
      n.m_FrequencyGain = frequency;
    } else {
      n.m_NoiseProfile.Reset();
    }
  });
}

void CameraManager::ClearShakeNoise(engine::VirtualCameraBase* camera) {
  if (!camera) return;
  ForEachNoise(camera, [](engine::CameraNoise& n) { n.m_NoiseProfile.Reset(); });
}

int CameraManager::AddCutEvent(CutHandler handler) {
  return cameraBrain_ ? cameraBrain_->AddBlendCompleted(std::move(handler)) : 0;
}
void CameraManager::RemoveCutEvent(int id) {
  if (cameraBrain_) cameraBrain_->RemoveBlendCompleted(id);
}

// ---- the touch pipeline ----

TouchEventBase* CameraManager::HandlerOf(int fingId) const {
  for (const auto& [id, h] : eventDic)
    if (id == fingId) return h;
  return nullptr;
}

// Replaces the pointer without retiring the old handler. The caller must keep that one and call
// destory on it, as Camera3DFunc does.
void CameraManager::SetHandler(int fingId, TouchEventBase* h) {
  for (auto& e : eventDic)
    if (e.first == fingId) {
      e.second = h;
      return;
    }
  eventDic.emplace_back(fingId, h);
}

void CameraManager::RemoveHandler(int fingId) {
  for (size_t i = 0; i < eventDic.size(); ++i)
    if (eventDic[i].first == fingId) {
      eventDic.erase(eventDic.begin() + static_cast<long>(i));
      return;
    }
}

// Appends to both parallel lists, so that an index found in one is valid in the other. A finger
// first seen after its Began gets a record but no handler, since the mode functions create one
// only in that phase.
MouseOrTouch* CameraManager::GetTouch(int fingId) {
  if (fingId < 0) return nullptr;
  for (size_t i = 0; i < mTouchIDs.size(); ++i)
    if (mTouchIDs[i] == fingId) return activeTouches[i];
  MouseOrTouch* r = MouseOrTouch::Create(fingId);
  activeTouches.push_back(r);
  mTouchIDs.push_back(fingId);
  return r;
}

// A resting finger stays a moving one, with a Delta of zero. A canceled touch ends like a released
// one, so CheckActTouchs frees its record and handler.
CameraManager::MouseOrTouchPhase CameraManager::GetmouseTouchPhase(int enginePhase) {
  switch (static_cast<engine::TouchPhase>(enginePhase)) {
    case engine::TouchPhase::Began: return MouseOrTouchPhase::Began;
    case engine::TouchPhase::Moved:
    case engine::TouchPhase::Stationary: return MouseOrTouchPhase::Moved;
    case engine::TouchPhase::Ended:
    case engine::TouchPhase::Canceled: return MouseOrTouchPhase::End;
  }
  return MouseOrTouchPhase::None;
}

TouchEventBase* CameraManager::CloneTouchBase(MouseOrTouch& record) {
  switch (record.Event) {
    case EventTouch::Ui: return TouchUI::Create(this, record.FingID());
    case EventTouch::VirtualCamera: return TouchVirtualCamera::Create(this, record.FingID());
    case EventTouch::SceneTouch: return TouchSceneCamera::Create(this, record.FingID());
    case EventTouch::None: break;
  }
  return nullptr;
}

void CameraManager::Update() {
  if (!cameraDel) return;
  for (const engine::Touch& t : engine::Input::touches()) {
    MouseOrTouch* r = GetTouch(t.fingerId);
    if (!r) continue;
    const MouseOrTouchPhase phase = GetmouseTouchPhase(static_cast<int>(t.phase));
    // Delta needs the position of the previous frame, so it must be computed before touchPosition
    // is replaced.
    r->Delta = phase == MouseOrTouchPhase::Began ? engine::Vector2(0, 0) : t.position - r->touchPosition;
    r->touchPosition = t.position;
    r->phase = phase;
  }
  (this->*cameraDel)();
}

void CameraManager::Camera2DFunc() {
  for (MouseOrTouch* r : activeTouches) {
    // A finger that has a handler is not routed again, so one that went down on the UI stays with
    // the UI even if it slides off.
    if (r->phase != MouseOrTouchPhase::Began || HandlerOf(r->FingID())) continue;
    r->Event = uikit::UICamera::IsOverUI(r->touchPosition) ? EventTouch::Ui : EventTouch::SceneTouch;
    SetHandler(r->FingID(), CloneTouchBase(*r));
  }
  for (int id : mTouchIDs)
    if (TouchEventBase* h = HandlerOf(id)) h->update(activeTouches);
  CheckActTouchs();
}

void CameraManager::Camera3DFunc() {
  for (MouseOrTouch* r : activeTouches) {
    TouchEventBase* h = HandlerOf(r->FingID());
    if (!h && r->phase == MouseOrTouchPhase::Began) {
      r->Event = uikit::UICamera::IsOverUI(r->touchPosition) ? EventTouch::Ui : EventTouch::VirtualCamera;
      h = CloneTouchBase(*r);
      SetHandler(r->FingID(), h);
    }
    // Must run before the updates below: the scene handler put in here then receives this same End
    // phase and can call the touch-up callback. It takes over the touch flag, because its own was
    // never set by a touch-down. The camera handler is retired only after the map has stopped
    // pointing to it.
    if (r->Event == EventTouch::VirtualCamera && r->phase == MouseOrTouchPhase::End) {
      auto* cam = dynamic_cast<TouchVirtualCamera*>(h);
      if (cam && !cam->GetDragFlag()) {
        r->Event = EventTouch::SceneTouch;
        TouchEventBase* scene = CloneTouchBase(*r);
        scene->set_IsTouch(cam->IsTouch());
        SetHandler(r->FingID(), scene);
        cam->destory();
      }
    }
  }
  for (int id : mTouchIDs)
    if (TouchEventBase* h = HandlerOf(id)) h->update(activeTouches);
  CheckActTouchs();
}

void CameraManager::CheckActTouchs() {
  // The index advances only past fingers that remain, since erasing moves the next one into the
  // same place. This runs after the updates because handlers must see the End phase, which Dispose
  // clears.
  for (size_t i = 0; i < mTouchIDs.size();) {
    MouseOrTouch* r = activeTouches[i];
    if (r->phase != MouseOrTouchPhase::End) {
      ++i;
      continue;
    }
    const int id = mTouchIDs[i];
    mTouchIDs.erase(mTouchIDs.begin() + static_cast<long>(i));
    activeTouches.erase(activeTouches.begin() + static_cast<long>(i));
    if (TouchEventBase* h = HandlerOf(id)) {
      RemoveHandler(id);
      h->destory();
    }
    r->Dispose();
  }
}

// Returns records and handlers to their pools without any touch-up callback, whatever phase the
// fingers are in.
void CameraManager::DropAllTouches() {
  for (size_t i = 0; i < mTouchIDs.size(); ++i) {
    if (TouchEventBase* h = HandlerOf(mTouchIDs[i])) {
      RemoveHandler(mTouchIDs[i]);
      h->destory();
    }
    activeTouches[i]->Dispose();
  }
  // Handlers of fingers whose record is gone.
  for (auto& [id, h] : eventDic) h->destory();
  eventDic.clear();
  mTouchIDs.clear();
  activeTouches.clear();
}

float CameraManager::GetInputAxis(const std::string& name) {
  // The count of live camera handlers selects the gesture: one finger orbits, two pinch, and with
  // three or more every axis is 0. Orbiting follows Delta from the first move and does not wait
  // for the drag flag.
  const size_t n = TouchVirtualCamera::LiveList().size();
  float result = 0;
  engine::Vector2 p1{0, 0}, p2{0, 0};
  for (size_t i = 0; i < mTouchIDs.size(); ++i) {
    const MouseOrTouch* r = activeTouches[i];
    if (r->Event != EventTouch::VirtualCamera) continue;
    if (n == 1 && r->phase == MouseOrTouchPhase::Moved) {
      if (name == "Horizontal") result = camera3DParam.rotation_X * r->Delta.x;
      else if (name == "Vertical") result = -(camera3DParam.rotation_Y * r->Delta.y);
    } else if (n == 2) {
      // A position of (0, 0) marks an empty slot, so a finger exactly there is not counted.
      if (p1 == engine::Vector2(0, 0)) p1 = r->touchPosition;
      else if (p2 == engine::Vector2(0, 0)) p2 = r->touchPosition;
    }
  }
  if (name == "Mouse ScrollWheel" && p1 != engine::Vector2(0, 0) && p2 != engine::Vector2(0, 0)) {
    const float d = glm::distance(p1, p2);
    // The first measurement only stores the distance and returns 0. After that, spreading from 100
    // to 120 with a scroll_speed of 0.01 gives -(20 * 0.01) = -0.2. Since the query itself updates
    // oldDistance, asking again before the fingers move gives 0.
    if (TouchVirtualCamera::oldDistance != 0) result = -((d - TouchVirtualCamera::oldDistance) * camera3DParam.scroll_speed);
    TouchVirtualCamera::oldDistance = d;
  }
  return result;
}

CameraManager::MouseOrTouchParam CameraManager::GetMouseOrTouchParam(int fingId, const MouseOrTouchEvent& down,
                                                                     const MouseOrTouchEvent& held,
                                                                     const MouseOrTouchEvent& up) {
  const engine::Vector3 m = engine::Input::mousePosition();
  // Button 0 is tested in the order down, held, up, so a press that is also reported as held
  // counts as Began. An unset test is skipped. If none applies, the id is -1, which GetTouch turns
  // into null.
  if (down && down(0)) return {fingId, MouseOrTouchPhase::Began, {m.x, m.y}};
  if (held && held(0)) return {fingId, MouseOrTouchPhase::Moved, {m.x, m.y}};
  if (up && up(0)) return {fingId, MouseOrTouchPhase::End, {m.x, m.y}};
  return {-1, MouseOrTouchPhase::Began, {0, 0}};
}
